// A piece of text made readable on one line: quoted, control characters written as escapes.
#include "core/decoder/VisibleText.h"

#include <algorithm>

namespace decoder {
namespace {

void appendHex(std::u16string& out, char16_t c)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const int digits = c > 0xFF ? 4 : 2;
    out += digits == 4 ? u"\\u" : u"\\x";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kDigits[(c >> shift) & 0xF]);
}

bool isSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

} // namespace

std::u16string visibleText(std::u16string_view start, size_t wholeLength, size_t limit)
{
    const size_t shown = std::min(start.size(), limit);
    std::u16string out = u"\"";
    for (size_t i = 0; i < shown; ++i) {
        const char16_t c = start[i];
        switch (c) {
        case u'\n': out += u"\\n"; continue;
        case u'\r': out += u"\\r"; continue;
        case u'\t': out += u"\\t"; continue;
        case u'"': out += u"\\\""; continue;
        case u'\\': out += u"\\\\"; continue;
        default: break;
        }
        // A pair is kept whole; a lone half, like a control character, would not show.
        if (isSurrogate(c) && c < 0xDC00 && i + 1 < start.size() && start[i + 1] >= 0xDC00 &&
            start[i + 1] <= 0xDFFF) {
            out.push_back(c);
            out.push_back(start[++i]);
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 ||
            isSurrogate(c)) {
            appendHex(out, c);
        } else {
            out.push_back(c);
        }
    }
    out += u"\"";
    if (std::max(wholeLength, start.size()) > shown)
        out += u"...";
    return out;
}

} // namespace decoder
