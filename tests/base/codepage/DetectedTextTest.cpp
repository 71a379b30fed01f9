// A file's bytes as text: the byte-order marks, strict UTF-8, and Windows-1252 for the rest.
#include "base/codepage/DetectedText.h"

#include <gtest/gtest.h>

#include <string>

using codepage::TextEncoding;
using namespace std::literals;

namespace {

std::pair<std::u16string, TextEncoding> detect(std::string_view bytes)
{
    std::u16string out(bytes.size(), u'?');
    const codepage::DetectedText found = codepage::decodeDetected(bytes, out.data());
    EXPECT_LE(found.length, bytes.size());
    out.resize(found.length);
    return {out, found.encoding};
}

TEST(DetectedText, EncodingsAndTheirTexts)
{
    struct Row {
        const char* name;
        std::string_view bytes;
        std::u16string_view text;
        TextEncoding encoding;
    };
    const Row rows[] = {
        {"empty file", "", u"", TextEncoding::Utf8},
        {"ASCII with NUL, CR LF and every control",
            "7\0"
            "2,\r\n\x01\x1F\x7F"sv,
            u"7\0"
            "2,\r\n\x01\x1F\x7F"sv,
            TextEncoding::Utf8},
        {"UTF-8 of every length", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600",
            TextEncoding::Utf8},
        {"long ASCII runs around a letter",
            "0123456789abcdef\xC3\xA9"
            "0123456789",
            u"0123456789abcdef\u00E9"
            "0123456789",
            TextEncoding::Utf8},
        {"UTF-8 mark left out",
            "\xEF\xBB\xBF"
            "72,105",
            u"72,105", TextEncoding::Utf8WithMark},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", u"", TextEncoding::Utf8WithMark},
        {"UTF-16 LE with NUL",
            "\xFF\xFE"
            "7\0\0\0\xAC\x20"sv,
            u"7\0\u20AC"sv, TextEncoding::Utf16LE},
        {"UTF-16 BE",
            "\xFE\xFF\0"
            "7\x20\xAC"sv,
            u"7\u20AC", TextEncoding::Utf16BE},
        {"UTF-16 keeps an unpaired surrogate", "\xFF\xFE\x00\xD8"sv, u"\xD800",
            TextEncoding::Utf16LE},
        {"odd UTF-16 is Windows-1252, mark included",
            "\xFF\xFE"
            "7",
            u"\u00FF\u00FE"
            "7",
            TextEncoding::Windows1252},
        {"Windows-1252 after one bad byte", "72\x80,\xE9\x81", u"72\u20AC,\u00E9\u0081",
            TextEncoding::Windows1252},
        {"UTF-8 mark before bad bytes keeps the mark", "\xEF\xBB\xBF\xE9",
            u"\u00EF\u00BB\u00BF\u00E9", TextEncoding::Windows1252},
        {"overlong form is not UTF-8", "\xC0\xAF", u"\u00C0\u00AF", TextEncoding::Windows1252},
        {"encoded surrogate is not UTF-8", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC",
            TextEncoding::Windows1252},
        {"past U+10FFFF is not UTF-8", "\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC",
            TextEncoding::Windows1252},
        {"a sequence cut at the end is not UTF-8", "a\xE2\x82", u"a\u00E2\u201A",
            TextEncoding::Windows1252},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [text, encoding] = detect(row.bytes);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(encoding, row.encoding);
    }
}

// Every byte comes back as the one character the code page gives it.
TEST(DetectedText, EveryByteSurvivesWindows1252)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(char(b));
    const auto [text, encoding] = detect(bytes);
    ASSERT_EQ(encoding, TextEncoding::Windows1252);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(text[0], u'\0');
    EXPECT_EQ(text[0x80], u'\u20AC');
    EXPECT_EQ(text[0x8D], u'\u008D');
    EXPECT_EQ(text[0xFF], u'\u00FF');
}

} // namespace
