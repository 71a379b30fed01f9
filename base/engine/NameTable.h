// The names an expression may call or read: built-in functions, in the table form below, and named
// constants. The compiler only looks names up here; base/engine/builtins fills the table through
// registerBuiltins, called where the default engine factory is made.
#pragma once

#include "base/engine/Context.h"
#include "base/engine/Error.h"
#include "base/engine/NameIndex.h"
#include "base/engine/Value.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace script {

// args holds exactly the arguments given (an omitted one as Value::missing()); the caller has
// checked their count against minArgs and maxArgs (error 450 otherwise).
using BuiltinFn = Result<Value> (*)(Context& ctx, std::span<const Value> args);

// A maxArgs of kUnlimitedArgs admits any number of arguments.
inline constexpr uint8_t kUnlimitedArgs = 255;

// What a built-in asks of one argument before its body runs. Each kind says what Null does (the
// result is Null, or error 94 or 13); the number kinds also convert and range-check the value
// (13 or 6 when it is no number, 5 out of range). An omitted argument passes every check.
enum class ArgKind : uint8_t {
    End,          // ends a table
    NullIsNull,   // Null makes the result Null
    NotNull,      // Null is Invalid use of Null (94)
    NullMismatch, // Null is a Type mismatch (13)
    Whole,        // a whole number; Null is 94
    Start,        // a whole number from 1
    StartOrLast,  // -1 (from the end) or a whole number from 1
    Length,       // a whole number from 0
    Count,        // -1 (every one) or a whole number from 0
    Compare,      // 0 (binary) or 1 (text)
    DayOfWeek,    // 0 (the system's) or 1 (Sunday) to 7
    WeekOfYear,   // 0 (the system's) to 3
    Accepted,     // a value that the check's own `accepts` takes; Null is 94
};

struct ArgCheck {
    uint8_t arg;
    ArgKind kind;
    // The check applies only when the call writes from `fromCount` to `toCount` arguments, for
    // functions whose arguments shift (InStr's optional start) or whose rules change with one.
    uint8_t fromCount = 0;
    uint8_t toCount = 255;
    // For Accepted: the family's own test of the value (an interval name ...).
    Status (*accepts)(const Context& ctx, const Value& v) = nullptr;
};

inline constexpr size_t kMaxArgChecks = 8;
using ArgChecks = std::array<ArgCheck, kMaxArgChecks>;

// Built-ins that the evaluator runs itself for the arguments it knows, before their checks and
// body, with which it must agree: Int and Fix of a number (RoundDown, TowardZero), Rnd with no
// argument (NextRandom).
enum class QuickForm : uint8_t { None, RoundDown, TowardZero, NextRandom };

struct Builtin {
    std::u16string_view name; // as documented; looked up without regard to letter case
    uint8_t minArgs;
    uint8_t maxArgs;
    BuiltinFn fn;
    // The checks in the order the function makes them, before its body; the first that decides
    // (a Null result or an error) is the answer. The body sees no argument these have ruled out.
    ArgChecks checks{};
    QuickForm quick = QuickForm::None;
};

// The whole number of argument `i` once its row's number check has let it through, or `omitted`
// when the call leaves it out: the body reads it without checking it again.
int32_t checkedWhole(const Context& ctx, std::span<const Value> args, size_t i, int32_t omitted);

// Calls b: its argument checks in order, then its body. The caller has checked the count.
Result<Value> callBuiltin(const Builtin& b, Context& ctx, std::span<const Value> args);

class NameTable {
public:
    void addFunctions(std::span<const Builtin> family);
    void addConstant(std::u16string_view name, Value value);
    // Call once after the last add; a name added twice keeps its first entry.
    void seal();

    // By name in any letter case; nullptr for none.
    const Builtin* function(std::u16string_view name) const
    {
        return found(m_functions.find(name));
    }
    const Value* constant(std::u16string_view name) const { return m_constants.find(name); }

private:
    static const Builtin* found(const Builtin* const* entry) { return entry ? *entry : nullptr; }

    NameIndex<const Builtin*> m_functions;
    NameIndex<Value> m_constants;
};

} // namespace script
