// Compiles an expression text into a Program by precedence climbing.
#pragma once

#include "base/engine/Error.h"
#include "base/engine/NameTable.h"
#include "base/engine/Program.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace script {

// Nesting deeper than this (parentheses, operators, calls) fails with "Out of stack space".
inline constexpr int kMaxNesting = 256;
// Longer expressions fail with "Out of memory" instead of growing a huge compiled form.
inline constexpr uint32_t kMaxTokens = 1u << 20;

// Fills `program` (cleared first); an error when the text is no valid expression.
Status compileExpression(std::u16string_view text, const NameTable& names, Program& program);

// As compileExpression, where each number token starting at one of `slots` (ascending positions)
// compiles to PushSlot instead of its value. False unless every position held such a token, one
// character long, that the compiled code uses.
bool compileWithSlots(std::u16string_view text, std::span<const uint32_t> slots,
    const NameTable& names, Program& program);

} // namespace script
