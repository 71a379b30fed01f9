// The hex pairs of "Copy as hex": one Windows-1252 byte per character, NUL and controls included.
#include "core/output/HexPairs.h"

#include <gtest/gtest.h>

namespace {

TEST(HexPairs, OneByteEachInWindows1252)
{
    struct Row {
        const char* name;
        std::u16string_view text;
        std::u16string_view hex;
    };
    const Row rows[] = {
        {"ASCII", u"Hi", u"48 69"},
        {"NUL and line breaks", std::u16string_view(u"a\0\r\n", 4), u"61 00 0D 0A"},
        {"the euro sign is byte 80", u"\u20AC\u00FF\u0081", u"80 FF 81"},
        {"no byte", u"\u4E00", u"3F"},
        {"empty", u"", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(output::hexPairs(row.text), row.hex);
    }
}

} // namespace
