// The stack machine that runs compiled expressions.
#include "base/engine/Evaluator.h"

#include "base/engine/Coerce.h"
#include "base/engine/Operators.h"

#include <span>

namespace script {

namespace {

// The common case of two small integers, without the general promotion machinery.
bool fastIntegers(BinaryOp op, Value& a, const Value& b)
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

Error wrongCount(const Builtin& b) { return runtimeError(ErrorCode::WrongArgumentCount, b.name); }

bool index(Context& ctx, Value& base, std::span<const Value> indices, Error& error)
{
    if (!base.is(Type::Array)) {
        error = runtimeError(ErrorCode::TypeMismatch);
        return false;
    }
    if (indices.size() != 1) {
        error = runtimeError(ErrorCode::SubscriptOutOfRange);
        return false;
    }
    auto i = toLong(ctx, indices[0]);
    if (!i) {
        error = i.error();
        return false;
    }
    const Array& items = base.asArray();
    if (i.value() < 0 || size_t(i.value()) >= items.size()) {
        error = runtimeError(ErrorCode::SubscriptOutOfRange);
        return false;
    }
    Value item = items[size_t(i.value())];
    base = std::move(item);
    return true;
}

} // namespace

Result<Value> execute(const Program& program, Context& ctx, std::vector<Value>& stack)
{
    // Whatever way the run ends, the values it built are released with it.
    struct Release {
        std::vector<Value>& stack;
        ~Release() { stack.clear(); }
    } release{stack};
    stack.clear();
    if (stack.capacity() < program.maxStack)
        stack.reserve(program.maxStack);
    Error error;
    for (const Instr& in : program.code) {
        switch (in.op) {
        case OpCode::PushConst: stack.push_back(program.constants[in.operand]); break;
        case OpCode::PushEmpty: stack.emplace_back(); break;
        case OpCode::PushMissing: stack.push_back(Value::missing()); break;
        case OpCode::Negate:
            if (!applyNegate(ctx, stack.back(), error))
                return error;
            break;
        case OpCode::Not:
            if (!applyNot(ctx, stack.back(), error))
                return error;
            break;
        case OpCode::Binary: {
            Value& a = stack[stack.size() - 2];
            const Value& b = stack.back();
            const auto op = BinaryOp(in.flags);
            if (!fastIntegers(op, a, b) && !applyBinary(op, ctx, a, b, uint8_t(in.small), error))
                return error;
            stack.pop_back();
            break;
        }
        case OpCode::Call: {
            const Builtin& b = *program.builtins[in.small];
            const uint32_t argc = in.operand;
            if (argc < b.minArgs || (argc > b.maxArgs && b.maxArgs != kUnlimitedArgs))
                return wrongCount(b);
            const size_t first = stack.size() - argc;
            for (uint32_t i = 0; i < b.minArgs; ++i)
                if (stack[first + i].is(Type::Error))
                    return runtimeError(ErrorCode::ArgumentNotOptional, b.name);
            Result<Value> r = b.fn(ctx, std::span<const Value>(stack.data() + first, argc));
            if (!r)
                return r.error();
            stack.resize(first);
            stack.push_back(std::move(r).value());
            break;
        }
        case OpCode::Index: {
            const size_t first = stack.size() - in.operand;
            if (!index(ctx, stack[first - 1],
                    std::span<const Value>(stack.data() + first, in.operand), error))
                return error;
            stack.resize(first);
            break;
        }
        case OpCode::Fail: {
            const FailInfo& f = program.fails[in.operand];
            return runtimeError(f.code, f.detail);
        }
        }
    }
    if (stack.empty())
        return Value();
    return std::move(stack.back());
}

} // namespace script
