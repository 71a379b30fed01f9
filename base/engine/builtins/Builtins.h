// The families of built-in functions, each a table of rows in the form base/engine/NameTable.h
// gives, and the one call that fills an engine's name table with them.
#pragma once

#include "base/engine/NameTable.h"

#include <cassert>
#include <span>
#include <utility>

namespace script {

std::span<const Builtin> conversionBuiltins();
std::span<const Builtin> mathBuiltins();
std::span<const Builtin> stringBuiltins();
std::span<const Builtin> inspectionBuiltins();
std::span<const Builtin> dateBuiltins();
std::span<const Builtin> formatBuiltins();
std::span<const Builtin> engineBuiltins(); // Eval, ScriptEngine..., RGB, and the refused ones

// Accepted checks that several families make: the value is an array (13 otherwise), or converts
// as CBool, CDate, CInt or CStr do.
Status acceptsArray(const Context& ctx, const Value& v);
Status acceptsBoolean(const Context& ctx, const Value& v);
Status acceptsDate(const Context& ctx, const Value& v);
Status acceptsInteger(const Context& ctx, const Value& v);
Status acceptsText(const Context& ctx, const Value& v);

// The value of a conversion that the row's checks have already let through.
template <class T>
T checked(Result<T> converted)
{
    assert(converted && "a conversion that its row's check has not passed");
    return std::move(converted).value();
}

// The language's named constants (vbCrLf, vbTextCompare, vbRed ...).
void registerConstants(NameTable& names);
// Every family and the constants, sealed: what defaultEngineFactory's engines look names up in.
void registerBuiltins(NameTable& names);

} // namespace script
