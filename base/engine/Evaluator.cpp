// The stack machine that runs compiled expressions.
#include "base/engine/Evaluator.h"

#include "base/engine/Execute.h"

#include <algorithm>
#include <span>

namespace script {

// Two ways to run a compiled program: a direct loop over many slots for the two-instruction form,
// and execute, which hands any program to executeOn. The first stops at the earliest slot that
// fastIntegers declines, so results from the returned index on stay unwritten.
size_t executeSlotWithConstant(const Program& program, std::span<const Value> slots, Value* results)
{
    const std::vector<Instr>& code = program.code;
    if (code.size() != 2 || code[0].op != OpCode::PushSlot || code[1].op != OpCode::BinaryConst)
        return 0;
    const auto op = BinaryOp(code[1].flags);
    const Value& constant = program.constants[code[1].operand];
    size_t done = 0;
    for (; done < slots.size(); ++done) {
        Value a = slots[done];
        if (!execution::fastIntegers(op, a, constant))
            break;
        results[done] = a;
    }
    return done;
}

Result<Value> execute(
    const Program& program, Context& ctx, std::vector<Value>& stack, const Value* slot)
{
    const size_t room = std::max<size_t>(program.maxStack, 1);
    if (stack.size() < room)
        stack.resize(room);
    // Whatever way the run ends, the values it built are released with it.
    struct Release {
        Value* values;
        size_t size;
        ~Release()
        {
            for (size_t i = 0; i < size; ++i)
                values[i] = Value();
        }
    } release{stack.data(), room};
    if (Status s = executeOn(program, ctx, stack.data(), slot); !s)
        return s.error();
    // The result is moved out before release's destructor runs, so clearing the slots cannot touch
    // it; the vector keeps its size for the next run.
    return std::move(stack[0]);
}

} // namespace script
