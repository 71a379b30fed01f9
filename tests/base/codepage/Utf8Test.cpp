// UTF-8 both ways around the surrogates: a pair is one character, a lone half is U+FFFD.
#include "base/codepage/Utf8.h"
#include "base/codepage/Surrogates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Surrogates, HalvesPairsAndTheCharacterTheyStandFor)
{
    EXPECT_FALSE(codepage::isSurrogate(0xD7FF));
    EXPECT_TRUE(codepage::isHighSurrogate(0xD800));
    EXPECT_TRUE(codepage::isHighSurrogate(0xDBFF));
    EXPECT_FALSE(codepage::isHighSurrogate(0xDC00));
    EXPECT_TRUE(codepage::isLowSurrogate(0xDC00));
    EXPECT_TRUE(codepage::isLowSurrogate(0xDFFF));
    EXPECT_FALSE(codepage::isSurrogate(0xE000));

    EXPECT_EQ(codepage::fromPair(0xD83D, 0xDE00), U'\U0001F600');
    EXPECT_EQ(codepage::highSurrogateOf(0x10FFFF), 0xDBFF);
    EXPECT_EQ(codepage::lowSurrogateOf(0x10FFFF), 0xDFFF);
    EXPECT_EQ(codepage::highSurrogateOf(0x10000), 0xD800);
    EXPECT_EQ(codepage::lowSurrogateOf(0x10000), 0xDC00);

    const std::u16string text = u"a\xD83D\xDE00\xDE00\xD83D";
    EXPECT_FALSE(codepage::isPairAt(text, 0));
    EXPECT_TRUE(codepage::isPairAt(text, 1));
    EXPECT_FALSE(codepage::isPairAt(text, 2)) << "low then low";
    EXPECT_FALSE(codepage::isPairAt(text, 4)) << "a high at the end";
}

TEST(Utf8, EncodesPairsAsOneCharacterAndLoneHalvesAsReplacement)
{
    const struct {
        const char* name;
        std::u16string text;
        std::string bytes;
    } rows[] = {
        {"ASCII", u"Hi", "Hi"},
        {"two bytes", u"\u00E9", "\xC3\xA9"},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
        {"a pair is four bytes", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"the last character", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {"a lone high",
            u"a\xD800"
            u"b",
            "a\xEF\xBF\xBD"
            "b"},
        {"a lone low", u"\xDC00", "\xEF\xBF\xBD"},
        {"halves the wrong way round", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a high at the end", u"x\xD83D", "x\xEF\xBF\xBD"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(codepage::toUtf8(row.text), row.bytes) << row.name;
}

TEST(Utf8, DecodesFourBytesIntoAPairAndRefusesEncodedSurrogates)
{
    EXPECT_EQ(codepage::fromUtf8("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
    EXPECT_EQ(codepage::fromUtf8("\xF4\x8F\xBF\xBF"), u"\xDBFF\xDFFF");
    // A surrogate written as three bytes is ill-formed: one U+FFFD per maximal subpart.
    EXPECT_EQ(codepage::fromUtf8("\xED\xA0\x80"), u"\xFFFD\xFFFD\xFFFD");
}

} // namespace
