// An element of a list wrapped over several lines: what of it evaluation inserts into the
// equation, and when it counts as empty.
#pragma once

#include <string>
#include <string_view>

namespace decoder {

// What the engine skips between tokens: space, tab, form feed, vertical tab, no-break space.
inline bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == 0xA0;
}

inline bool isLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
}

inline bool isBlankOrLineBreak(char16_t c) { return isBlank(c) || isLineBreak(c); }

// Nothing but blanks and line breaks, or nothing at all: an empty element in every mode.
bool isBlankElement(std::u16string_view element);

// The element as the equation receives it: the line breaks of its leading and trailing run of
// blanks and line breaks left out, except the one that ends a line continuation (an underscore
// before the trailing run); everything else unchanged. A view of `element`, or of `scratch` when
// something between had to be left out.
std::u16string_view withoutOuterLineBreaks(std::u16string_view element, std::u16string& scratch);

// The quick test of the hot path: whether withoutOuterLineBreaks could change anything.
inline bool mayHaveOuterLineBreaks(std::u16string_view element)
{
    // Every blank and line break is a control or space character, NBSP, or U+2028/2029.
    const auto suspect = [](char16_t c) {
        return c <= u' ' || c == 0xA0 || c == 0x2028 || c == 0x2029;
    };
    return !element.empty() && (suspect(element.front()) || suspect(element.back()));
}

} // namespace decoder
