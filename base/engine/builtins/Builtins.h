// The families of built-in functions, each a table of rows in the form base/engine/NameTable.h
// gives, and the one call that fills an engine's name table with them.
#pragma once

#include "base/engine/NameTable.h"

#include <span>

namespace script {

std::span<const Builtin> conversionBuiltins();
std::span<const Builtin> mathBuiltins();
std::span<const Builtin> stringBuiltins();
std::span<const Builtin> inspectionBuiltins();
std::span<const Builtin> dateBuiltins();
std::span<const Builtin> formatBuiltins();
std::span<const Builtin> engineBuiltins(); // Eval, ScriptEngine..., RGB, and the refused ones

// The language's named constants (vbCrLf, vbTextCompare, vbRed ...).
void registerConstants(NameTable& names);
// Every family and the constants, sealed: what defaultEngineFactory's engines look names up in.
void registerBuiltins(NameTable& names);

} // namespace script
