// Cutting the encoded text at every occurrence of the separator, left to right, without overlap.
#include "core/decoder/Splitter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Collects what Splitter yields, so that it can be compared with fixed rows and with a simple
// reference on random texts. Splitter hands out one element for each next() call until that
// returns false. The elements are views, and split() copies them into strings for the comparison.
std::vector<std::u16string> split(std::u16string_view text, std::u16string_view separator)
{
    std::vector<std::u16string> out;
    decoder::Splitter splitter(text, separator);
    std::u16string_view element;
    while (splitter.next(element))
        out.emplace_back(element);
    return out;
}

// The obvious quadratic cut, as the reference.
std::vector<std::u16string> naiveSplit(std::u16string_view text, std::u16string_view separator)
{
    std::vector<std::u16string> out;
    size_t start = 0;
    // Adding on the left avoids an unsigned wrap-around when the separator is longer than the
    // text; the loop then does not run and the text stays whole.
    for (size_t i = 0; i + separator.size() <= text.size();) {
        if (text.substr(i, separator.size()) == separator) {
            out.emplace_back(text.substr(start, i - start));
            // Jumps past the whole separator so matches cannot overlap: "aaaaa" cut at "aa"
            // matches at 0 and 2 and leaves "a".
            i += separator.size();
            start = i;
        } else {
            ++i;
        }
    }
    // The rest is added even when empty, so n separators give n + 1 elements.
    out.emplace_back(text.substr(start));
    return out;
}

TEST(Splitter, Cuts)
{
    using V = std::vector<std::u16string>;
    struct Row {
        const char* name;
        std::u16string_view text, separator;
        V elements;
    };
    const Row rows[] = {
        {"plain", u"72,105", u",", V{u"72", u"105"}},
        {"empty elements at both ends", u",72,,", u",", V{u"", u"72", u"", u""}},
        {"only a separator", u",", u",", V{u"", u""}},
        {"no overlap", u"aaaaa", u"aa", V{u"", u"", u"a"}},
        {"text without separator is one element", u"72", u";", V{u"72"}},
        {"separator longer than text", u"ab", u"abc", V{u"ab"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(split(row.text, row.separator), row.elements);
    }
    EXPECT_FALSE(decoder::Splitter(u"72", u",").hasSeparator());
    EXPECT_TRUE(decoder::Splitter(u"72,", u",").hasSeparator());
}

// Short and long separators (the long ones take the linear search) over a two-letter alphabet,
// where self-overlapping separators are common.
TEST(Splitter, MatchesTheReferenceOnRandomTexts)
{
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 1 to 40. Zero must stay out, since naiveSplit() would not advance on an
        // empty separator.
        const size_t separatorLength = 1 + random() % 40;
        std::u16string separator;
        for (size_t i = 0; i < separatorLength; ++i)
            separator.push_back(random() % 4 ? u'a' : u'b');
        std::u16string text;
        const size_t textLength = random() % 200;
        while (text.size() < textLength) {
            // Whole separators are inserted about once in six steps, because a long one would
            // hardly arise from single letters.
            if (random() % 6 == 0)
                text += separator;
            else
                text.push_back(random() % 4 ? u'a' : u'b');
        }
        ASSERT_EQ(split(text, separator), naiveSplit(text, separator)) << "round " << round;
    }
}

} // namespace
