// Conversions from the component's UTF-16 texts to bytes.
#include "core/output/textfile/Encoding.h"

#include "base/codepage/Surrogates.h"
#include "base/codepage/Windows1252.h"

namespace textfile {

std::string toWindows1252(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (std::optional<uint8_t> byte = codepage::unicodeToWindows1252(text[i])) {
            out.push_back(char(*byte));
            continue;
        }
        if (codepage::isPairAt(text, i))
            ++i;
        out.push_back('?');
    }
    return out;
}
} // namespace textfile
