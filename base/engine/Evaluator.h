// Runs a compiled Program on a value stack.
#pragma once

#include "base/engine/Context.h"
#include "base/engine/Program.h"

#include <vector>

namespace script {

// Runs `program`; `stack` is scratch space that callers may keep between runs.
Result<Value> execute(const Program& program, Context& ctx, std::vector<Value>& stack);

} // namespace script
