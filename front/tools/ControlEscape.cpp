// Text made safe for one line of a terminal or a line-by-line reader: controls written as escapes.
#include "front/tools/ControlEscape.h"

#include "base/codepage/Utf8.h"

#include <cstdio>

namespace cli {

std::string escapeControls(std::u16string_view text, bool quotes)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        case u'\\': out += u"\\\\"; break;
        default:
            if (c == u'"' && quotes) {
                out += u"\\\"";
            } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
                for (const char* h = hex; *h; ++h)
                    out.push_back(char16_t(*h));
            } else {
                out.push_back(c);
            }
        }
    }
    return codepage::toUtf8(out);
}

} // namespace cli
