// The output text as the hex pairs of its Windows-1252 bytes, for "Copy as hex".
#include "core/output/HexPairs.h"

#include "core/output/textfile/Encoding.h"

namespace output {

std::u16string hexPairs(std::u16string_view text)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const std::string bytes = textfile::toWindows1252(text);
    std::u16string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!out.empty())
            out.push_back(u' ');
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
    }
    return out;
}

} // namespace output
