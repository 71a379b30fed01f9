// Letter case: Unicode simple case mapping for UCase, LCase and the text comparisons; ASCII
// only for names, keywords and the other words of the language itself.
#pragma once

#include <string>
#include <string_view>

namespace script {

std::u16string toUpperText(std::u16string_view text);
std::u16string toLowerText(std::u16string_view text);
// Folds for a comparison that ignores letter case. Each character keeps its length in code units,
// so positions found in the folded text are positions in the original.
std::u16string foldText(std::u16string_view text);

constexpr char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
std::u16string asciiLowered(std::u16string_view text);
bool equalsAsciiNoCase(std::u16string_view a, std::u16string_view b);

} // namespace script
