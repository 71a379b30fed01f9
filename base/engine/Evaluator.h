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

} // namespace script
