// Letter case: Unicode simple case mapping for UCase, LCase and the text comparisons; ASCII
// only for names, keywords and the other words of the language itself.
#pragma once

#include <string>
#include <string_view>

namespace script {

// Folded is for a comparison that ignores letter case. Each character keeps its length in code
// units in every mapping, so positions found in the folded text are positions in the original.
enum class LetterCase { Upper, Lower, Folded };

// Appends `text` mapped to `out`. A text mapped piece by piece comes out as the whole would, as
// long as no piece ends between the two halves of a surrogate pair.
void appendInCase(std::u16string& out, std::u16string_view text, LetterCase to);

constexpr char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
std::u16string asciiLowered(std::u16string_view text);
bool equalsAsciiNoCase(std::u16string_view a, std::u16string_view b);

} // namespace script
