// Text made readable on one line: control characters written as escapes, long text shortened.
#include "core/decoder/VisibleText.h"

#include "base/codepage/Surrogates.h"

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

} // namespace

std::u16string escapeControls(std::u16string_view text, bool quotes)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        switch (c) {
        case u'\n': out += u"\\n"; continue;
        case u'\r': out += u"\\r"; continue;
        case u'\t': out += u"\\t"; continue;
        case u'\\': out += u"\\\\"; continue;
        default: break;
        }
        if (c == u'"' && quotes) {
            out += u"\\\"";
        } else if (codepage::isPairAt(text, i)) {
            out.push_back(c);
            out.push_back(text[++i]);
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 ||
            codepage::isSurrogate(c)) {
            appendHex(out, c);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::u16string visibleText(std::u16string_view start, size_t wholeLength, size_t limit)
{
    size_t shown = std::min(start.size(), limit);
    if (shown > 0 && shown < start.size() && codepage::isPairAt(start, shown - 1))
        ++shown; // a pair is not cut in two
    std::u16string out = u"\"" + escapeControls(start.substr(0, shown), true) + u"\"";
    if (std::max(wholeLength, start.size()) > shown)
        out += u"...";
    return out;
}

} // namespace decoder
