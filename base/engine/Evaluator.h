// Runs a compiled Program on a value stack.
#pragma once

#include "base/engine/Context.h"
#include "base/engine/Program.h"

#include <span>
#include <vector>

namespace script {

// Runs `program`; `stack` is scratch space that callers may keep between runs. `slot` is what
// PushSlot pushes, and must be given when the program has one.
Result<Value> execute(
    const Program& program, Context& ctx, std::vector<Value>& stack, const Value* slot = nullptr);

// For a program that is the slot and an operator with a constant (%CHARCODE% Mod 256), the runs
// for `slots` in turn, without the instruction loop, while the operator's quick form for whole
// numbers gives each; returns how many it gave (0 for any other program). Such a run spends
// nothing and reads no Rnd, so nothing else of an evaluation is touched.
size_t executeSlotWithConstant(
    const Program& program, std::span<const Value> slots, Value* results);

} // namespace script
