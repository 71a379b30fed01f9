// Element and output texts made readable: every character that would not show becomes an escape.
#include "core/decoder/VisibleText.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of short texts through visibleText, which quotes the text, escapes what would not
// show and puts ... after the closing quote when something is missing. A last check covers
// escapeControls, which adds no quotes and leaves those in the text alone.
TEST(VisibleText, EscapesWhatWouldNotShowAndMarksACut)
{
    struct Row {
        const char* name;
        std::u16string_view start;
        // Length of the whole text in UTF-16 units; start may hold less, so "abc" with 1000 is
        // marked as cut below the limit.
        size_t wholeLength;
        size_t limit;
        std::u16string_view shown;
    };
    const Row rows[] = {
        {"plain", u"abc", 3, 40, u"\"abc\""},
        {"line breaks, tab, quote, backslash", u"a\r\n\t\"\\", 6, 40, u"\"a\\r\\n\\t\\\"\\\\\""},
        {"NUL and other controls", std::u16string_view(u"\0\x1b\x7f\x85", 4), 4, 40,
            u"\"\\x00\\x1B\\x7F\\x85\""},
        {"line separator and a lone surrogate", u"\u2028\xD800", 2, 40, u"\"\\u2028\\uD800\""},
        {"a pair and Latin-1 stay", u"\U0001F600\u00E9\u20AC", 4, 40,
            u"\"\U0001F600\u00E9\u20AC\""},
        {"cut at the limit", u"abcdef", 6, 3, u"\"abc\"..."},
        {"a pair is not cut", u"a\U0001F600b", 4, 2, u"\"a\U0001F600\"..."},
        {"only the start was kept", u"abc", 1000, 40, u"\"abc\"..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decoder::visibleText(row.start, row.wholeLength, row.limit), row.shown);
    }
    EXPECT_EQ(decoder::escapeControls(u"say \"hi\"\n"), u"say \"hi\"\\n");
}

} // namespace
