// Conversions from the component's UTF-16 texts to bytes.
#include "core/output/textfile/Encoding.h"
#include "core/output/textfile/FileSystem.h"

#include "base/codepage/Surrogates.h"
#include "base/codepage/Windows1252.h"

namespace textfile {

namespace {

void appendWindows1252(std::u16string_view text, std::string& out)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (std::optional<uint8_t> byte = codepage::unicodeToWindows1252(text[i])) {
            out.push_back(char(*byte));
            continue;
        }
        if (codepage::isPairAt(text, i))
            ++i;
        out.push_back('?');
    }
}

} // namespace

std::string toWindows1252(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendWindows1252(text, out);
    return out;
}

std::string lineRecord(std::u16string_view text)
{
    std::string record;
    record.reserve(text.size() + 2);
    appendWindows1252(text, record);
    record += "\r\n";
    return record;
}

WriteResult TextStream::WriteLine(std::u16string_view text)
{
    return WriteRecord(lineRecord(text));
}

} // namespace textfile
