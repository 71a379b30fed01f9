// Letter case for UCase, LCase and the text comparisons: Unicode simple case mapping.
#pragma once

#include <string>
#include <string_view>

namespace script {

std::u16string toUpperText(std::u16string_view text);
std::u16string toLowerText(std::u16string_view text);
// Folds for a comparison that ignores letter case. Each character keeps its length in code units,
// so positions found in the folded text are positions in the original.
std::u16string foldText(std::u16string_view text);

} // namespace script
