// The table form of built-in functions; each family of built-ins lists its own.
#pragma once

#include "base/engine/Context.h"
#include "base/engine/Error.h"
#include "base/engine/Value.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace script {

// args holds exactly the arguments given (an omitted one as Value::missing()); the caller has
// checked their count against minArgs and maxArgs (error 450 otherwise).
using BuiltinFn = Result<Value> (*)(Context& ctx, std::span<const Value> args);

// A maxArgs of kUnlimitedArgs admits any number of arguments.
inline constexpr uint8_t kUnlimitedArgs = 255;

struct Builtin {
    std::u16string_view name; // as documented; looked up without regard to letter case
    uint8_t minArgs;
    uint8_t maxArgs;
    BuiltinFn fn;
};

std::span<const Builtin> conversionBuiltins();
std::span<const Builtin> mathBuiltins();
std::span<const Builtin> stringBuiltins();
std::span<const Builtin> inspectionBuiltins();
std::span<const Builtin> dateBuiltins();
std::span<const Builtin> formatBuiltins();
std::span<const Builtin> engineBuiltins(); // Eval, ScriptEngine..., RGB, and the refused ones

} // namespace script
