// The evaluator's loop, inline for the engine's bulk runs as for execute (Evaluator.h): only the
// engine and the evaluator include it.
#pragma once

#include "base/engine/Coerce.h"
#include "base/engine/Context.h"
#include "base/engine/Operators.h"
#include "base/engine/Program.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace script {

namespace execution {

// The common case of two small integers, without the general promotion machinery.
inline bool fastIntegers(BinaryOp op, Value& a, const Value& b)
{
    const bool ia = a.is(Type::Integer), ib = b.is(Type::Integer);
    if (!((ia || a.is(Type::Long)) && (ib || b.is(Type::Long))))
        return false;
    const int64_t x = ia ? a.asInteger() : a.asLong();
    const int64_t y = ib ? b.asInteger() : b.asLong();
    const bool bothInteger = ia && ib;
    int64_t r;
    switch (op) {
    case BinaryOp::Add: r = x + y; break;
    case BinaryOp::Sub: r = x - y; break;
    case BinaryOp::Mul: r = x * y; break;
    case BinaryOp::Xor: r = x ^ y; break;
    case BinaryOp::And: r = x & y; break;
    case BinaryOp::Or: r = x | y; break;
    case BinaryOp::Mod:
    case BinaryOp::IntDiv:
        if (y == 0)
            return false;
        // A power of two (Mod 256 above all) needs no division; the others fit in 32 bits,
        // where it is much quicker, and only -1 could overflow there.
        if (y > 0 && (y & (y - 1)) == 0 && op == BinaryOp::Mod)
            r = x >= 0 ? x & (y - 1) : -(-x & (y - 1));
        else if (y == -1)
            r = op == BinaryOp::Mod ? 0 : -x;
        else
            r = op == BinaryOp::Mod ? int32_t(x) % int32_t(y) : int32_t(x) / int32_t(y);
        break;
    case BinaryOp::Eq: a = Value::boolean(x == y); return true;
    case BinaryOp::Ne: a = Value::boolean(x != y); return true;
    case BinaryOp::Lt: a = Value::boolean(x < y); return true;
    case BinaryOp::Gt: a = Value::boolean(x > y); return true;
    case BinaryOp::Le: a = Value::boolean(x <= y); return true;
    case BinaryOp::Ge: a = Value::boolean(x >= y); return true;
    default: return false;
    }
    // Integer results that leave 16 bits grow to Long; Long ones that leave 32 bits take the
    // general path to Double.
    if (bothInteger && r >= -32768 && r <= 32767) {
        a = Value::integer(int16_t(r));
        return true;
    }
    if (r >= INT32_MIN && r <= INT32_MAX) {
        a = Value::longValue(int32_t(r));
        return true;
    }
    return false;
}

// +, - and * of an integer and a floating number, or two floating ones, as the general path does
// them: Single when neither side is wider than Single or Integer, Double otherwise. A result out of
// range is left to the general path, which raises its error.
inline bool fastFloats(BinaryOp op, Value& a, const Value& b)
{
    if (op != BinaryOp::Add && op != BinaryOp::Sub && op != BinaryOp::Mul)
        return false;
    auto number = [](const Value& v, double& d, int& width) {
        switch (v.type()) {
        case Type::Integer: d = v.asInteger(), width = 0; return true;
        case Type::Long: d = v.asLong(), width = 1; return true;
        case Type::Single: d = v.asSingle(), width = 2; return true;
        case Type::Double: d = v.asDouble(), width = 3; return true;
        default: return false;
        }
    };
    double x, y;
    int wx, wy;
    if (!number(a, x, wx) || !number(b, y, wy) || (wx < 2 && wy < 2))
        return false;
    const double r = op == BinaryOp::Add ? x + y : op == BinaryOp::Sub ? x - y : x * y;
    if (!std::isfinite(r))
        return false;
    if (wx != 1 && wy != 1 && wx != 3 && wy != 3) {
        if (std::fabs(r) > double(std::numeric_limits<float>::max()))
            return false;
        a = Value::single(float(r));
    } else {
        a = Value::doubleValue(r);
    }
    return true;
}

// Work on a value takes at least time in proportion to its size: every built-in and operator is
// charged for the texts and arrays it reads and makes, whatever it does with them.
inline uint64_t workOn(const Value& v)
{
    if (v.is(Type::String))
        return v.asString().size();
    if (v.is(Type::Array))
        return v.asArray().size();
    return 0;
}

[[gnu::always_inline]] inline Status binary(const Instr& in, Context& ctx, Value& a, const Value& b)
{
    const auto op = BinaryOp(in.flags);
    if (fastIntegers(op, a, b))
        return {};
    if (!ctx.spend(1 + workOn(a) + workOn(b)))
        return raise(ErrorCode::OutOfStringSpace);
    if (fastFloats(op, a, b))
        return {};
    return applyBinary(op, ctx, a, b, uint8_t(in.small));
}

// A built-in's quick form, inline: true with the result in args[0] (the stack slot above the
// arguments when there are none), false for the checks and body to decide.
[[gnu::always_inline]] inline bool quick(QuickForm form, Context& ctx, Value* args, uint32_t count)
{
    if (form == QuickForm::NextRandom) {
        if (count != 0)
            return false;
        args[0] = Value::single(ctx.nextRandom());
        return true;
    }
    Value& v = args[0];
    const bool down = form == QuickForm::RoundDown;
    switch (v.type()) {
    case Type::Byte:
    case Type::Integer:
    case Type::Long: return true;
    case Type::Single: {
        const double x = v.asSingle();
        v = Value::single(float(down ? wholeOf<true>(x) : wholeOf<false>(x)));
        return true;
    }
    case Type::Double: {
        const double x = v.asDouble();
        v = Value::doubleValue(down ? wholeOf<true>(x) : wholeOf<false>(x));
        return true;
    }
    default: return false;
    }
}

inline Status index(Context& ctx, Value& base, std::span<const Value> indices)
{
    if (!base.is(Type::Array))
        return raise(ErrorCode::TypeMismatch);
    if (indices.size() != 1)
        return raise(ErrorCode::SubscriptOutOfRange);
    auto i = toLong(ctx, indices[0]);
    if (!i)
        return i.error();
    const Array& items = base.asArray();
    if (i.value() < 0 || size_t(i.value()) >= items.size())
        return raise(ErrorCode::SubscriptOutOfRange);
    Value item = items[size_t(i.value())];
    base = std::move(item);
    return {};
}

} // namespace execution

// One run over `stack`, which has room for program.maxStack values and at least one, without
// a Result to build: the value is left in stack[0]. What the run leaves in the stack stays there
// until overwritten or cleared, so a caller that runs a program many times clears it once after.
[[gnu::always_inline]] inline Status executeOn(
    const Program& program, Context& ctx, Value* stack, const Value* slot)
{
    Value* top = stack;
    for (const Instr& in : program.code) {
        switch (in.op) {
        case OpCode::PushConst: *top++ = program.constants[in.operand]; break;
        case OpCode::PushSlot: *top++ = *slot; break;
        case OpCode::PushEmpty: *top++ = Value(); break;
        case OpCode::PushMissing: *top++ = Value::missing(); break;
        case OpCode::Negate:
            if (Status s = applyNegate(ctx, top[-1]); !s)
                return s;
            break;
        case OpCode::Not:
            if (Status s = applyNot(ctx, top[-1]); !s)
                return s;
            break;
        case OpCode::Binary:
            if (Status s = execution::binary(in, ctx, top[-2], top[-1]); !s)
                return s;
            --top;
            break;
        case OpCode::BinaryConst:
            if (Status s = execution::binary(in, ctx, top[-1], program.constants[in.operand]); !s)
                return s;
            break;
        case OpCode::Call: {
            const Builtin& b = *program.builtins[in.small];
            const uint32_t argc = in.operand;
            if (argc < b.minArgs || (argc > b.maxArgs && b.maxArgs != kUnlimitedArgs))
                return raise(ErrorCode::WrongArgumentCount, b.name);
            Value* first = top - argc;
            for (uint32_t i = 0; i < b.minArgs; ++i)
                if (first[i].is(Type::Error))
                    return raise(ErrorCode::ArgumentNotOptional, b.name);
            uint64_t work = 1;
            for (const Value* v = first; v != top; ++v)
                work += execution::workOn(*v);
            if (!ctx.spend(work))
                return raise(ErrorCode::OutOfStringSpace);
            if (b.quick != QuickForm::None && execution::quick(b.quick, ctx, first, argc)) {
                top = first + 1;
                break;
            }
            Result<Value> r = callBuiltin(b, ctx, std::span<const Value>(first, argc));
            if (!r)
                return r.error();
            // A number's result costs nothing more; the cancel flag is seen at the next charge.
            if (const uint64_t made = execution::workOn(r.value()); made != 0 && !ctx.spend(made))
                return raise(ErrorCode::OutOfStringSpace);
            *first = std::move(r).value();
            top = first + 1;
            break;
        }
        case OpCode::Index: {
            Value* first = top - in.operand;
            if (Status s =
                    execution::index(ctx, first[-1], std::span<const Value>(first, in.operand));
                !s)
                return s;
            top = first;
            break;
        }
        case OpCode::Fail: return program.fails[in.operand];
        }
    }
    if (top == stack)
        *stack = Value();
    else if (top - 1 != stack)
        *stack = std::move(top[-1]);
    return {};
}

} // namespace script
