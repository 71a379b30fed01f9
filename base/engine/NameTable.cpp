// The name table, and the argument checks that a built-in's row makes before its body runs.
#include "base/engine/NameTable.h"

#include "base/engine/Coerce.h"

#include <cassert>

namespace script {

// Fills two case-insensitive indexes, functions and constants, and guards the calls of built-ins.
// callBuiltin runs the checks of the row first, and the body only if they pass without settling on
// Null, so a body can read a checked whole-number argument with checkedWhole and handle no error
// again. The index keeps the address of each Builtin, so a family must outlive the table.
void NameTable::addFunctions(std::span<const Builtin> family)
{
    for (const Builtin& b : family)
        m_functions.add(b.name, &b);
}

void NameTable::addConstant(std::u16string_view name, Value value)
{
    m_constants.add(name, std::move(value));
}

void NameTable::seal()
{
    m_functions.seal();
    m_constants.seal();
}

namespace {

// A number kind's range; false when the value lies outside it.
bool inRange(ArgKind kind, int32_t n)
{
    switch (kind) {
    case ArgKind::Start: return n >= 1;
    case ArgKind::StartOrLast: return n == -1 || n >= 1;
    case ArgKind::Length: return n >= 0;
    case ArgKind::Count: return n >= -1;
    case ArgKind::Compare: return n == 0 || n == 1;
    case ArgKind::DayOfWeek: return n >= 0 && n <= 7;
    case ArgKind::WeekOfYear: return n >= 0 && n <= 3;
    // Other kinds have no range; it is enough that toLong accepted the value.
    default: return true;
    }
}

// Runs b's argument checks: an error, or ok with `nullResult` telling whether the call's result is
// Null without running the body.
Status checkArguments(
    const Builtin& b, const Context& ctx, std::span<const Value> args, bool& nullResult)
{
    nullResult = false;
    // Checks run in row order and the first to fail decides the error; a NullIsNull that meets
    // Null ends them, so later checks are not made.
    for (const ArgCheck& check : b.checks) {
        if (check.kind == ArgKind::End)
            break;
        if (args.size() < check.fromCount || args.size() > check.toCount)
            continue;
        // An argument left out, at the end or as an Error placeholder, is not checked;
        // checkedWhole uses the same test to return its default.
        if (check.arg >= args.size() || args[check.arg].is(Type::Error))
            continue;
        const Value& v = args[check.arg];
        if (v.is(Type::Null)) {
            switch (check.kind) {
            case ArgKind::NullIsNull: nullResult = true; return {};
            case ArgKind::NullMismatch: return raise(ErrorCode::TypeMismatch);
            default: return raise(ErrorCode::InvalidUseOfNull);
            }
        }
        // These kinds only concern Null, so any other value has already passed them.
        if (check.kind == ArgKind::NullIsNull || check.kind == ArgKind::NotNull ||
            check.kind == ArgKind::NullMismatch)
            continue;
        if (check.kind == ArgKind::Accepted) {
            if (Status s = check.accepts(ctx, v); !s)
                return s;
            continue;
        }
        auto n = toLong(ctx, v);
        if (!n)
            return n.error();
        if (!inRange(check.kind, n.value()))
            return raise(ErrorCode::InvalidCall);
    }
    return {};
}

} // namespace

Result<Value> callBuiltin(const Builtin& b, Context& ctx, std::span<const Value> args)
{
    if (b.checks[0].kind != ArgKind::End) {
        bool nullResult;
        if (Status s = checkArguments(b, ctx, args, nullResult); !s)
            return s.error();
        if (nullResult)
            return Value::null();
    }
    return b.fn(ctx, args);
}

int32_t checkedWhole(const Context& ctx, std::span<const Value> args, size_t i, int32_t omitted)
{
    if (i >= args.size() || args[i].is(Type::Error))
        return omitted;
    const auto n = toLong(ctx, args[i]);
    assert(n && "an argument that its row's check has not passed");
    // Where assert is compiled out, a value that does not convert falls back to the default.
    return n ? n.value() : omitted;
}

} // namespace script
