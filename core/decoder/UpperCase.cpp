// The working equation: the equation with every letter in its upper-case form.
#include "core/decoder/UpperCase.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace decoder {

// Upper-cases UTF-16 text one code point at a time: ASCII by arithmetic, the rest through ICU,
// with surrogate pairs joined before the lookup and split again after it. Unpaired surrogates are
// copied unchanged.
std::u16string upperCase(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out.push_back(c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c);
            ++i;
            continue;
        }
        UChar32 cp = c;
        size_t length = 1;
        if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(text[i + 1])) {
            cp = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
            length = 2;
        } else if (U16_IS_SURROGATE(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        // This mapping gives one code point for one, so ß stays as it is instead of growing to SS.
        const UChar32 upper = u_toupper(cp);
        if (U_IS_BMP(upper)) {
            out.push_back(char16_t(upper));
        } else {
            out.push_back(char16_t(U16_LEAD(upper)));
            out.push_back(char16_t(U16_TRAIL(upper)));
        }
        i += length;
    }
    return out;
}

} // namespace decoder
