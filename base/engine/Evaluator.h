// Runs a compiled Program on a value stack.
#pragma once

#include "base/engine/Context.h"
#include "base/engine/Program.h"

#include <vector>

namespace script {

// Runs `program`; `stack` is scratch space that callers may keep between runs. `slot` is what
// PushSlot pushes, and must be given when the program has one.
Result<Value> execute(
    const Program& program, Context& ctx, std::vector<Value>& stack, const Value* slot = nullptr);

// The same run over `stack`, which has room for program.maxStack values and at least one, without
// a Result to build: the value is left in stack[0]. What the run leaves in the stack stays there
// until overwritten or cleared, so a caller that runs a program many times clears it once after.
Status executeOn(const Program& program, Context& ctx, Value* stack, const Value* slot);

} // namespace script
