// A decoding fed UTF-8 bytes cut anywhere gives what it gives for the whole text.
#include "base/codepage/Utf8.h"
#include "core/decoder/Decoding.h"

#include "tests/core/decoder/FakeEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace std::literals;
using decoder::DecodeRequest;
using decoder::ElementStatus;
namespace dt = decoder::testing;

namespace {

// Streams UTF-8 bytes in pieces through streamUtf8() and compares the text with whole(), which
// converts the bytes first and decodes them in one go. The rows put cuts inside characters,
// separators and malformed sequences. Further tests check when the stream stops, how overlong
// elements are handled and whether counts and element numbers hold across chunks. The last one
// tests the UTF-8 decoder by itself.
std::map<std::u16string, script::Value> answers()
{
    // The entry for U+00E9 gives 33, an exclamation mark, so a two-byte character that was cut in
    // half shows up in the output unless it reaches the engine intact.
    return {
        {u"73-1", script::Value::longValue(72)},
        {u"106-1", script::Value::longValue(105)},
        {u"\u00E9-1", script::Value::longValue(33)},
    };
}

struct Streamed {
    std::u16string text;
    bool stopped = false;
    decoder::StreamSummary summary;
};

// Feeds `bytes` in pieces that end at `cuts`.
Streamed streamUtf8(std::string_view bytes, std::u16string_view separator,
    std::u16string_view equation, const std::vector<size_t>& cuts, DecodeRequest request = {})
{
    request.separator = separator;
    request.equation = equation;
    decoder::Decoding decoding(
        request, dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()}));
    size_t from = 0;
    for (size_t cut : cuts) {
        decoding.feedUtf8(bytes.substr(from, cut - from));
        from = cut;
    }
    decoding.feedUtf8(bytes.substr(from));
    const decoder::DecodeOutcome outcome = decoding.finish();
    return {outcome.text, outcome.end == decoder::DecodeEnd::NoToken, outcome.summary};
}

std::u16string whole(
    std::string_view bytes, std::u16string_view separator, std::u16string_view equation)
{
    DecodeRequest request;
    request.separator = separator;
    request.equation = equation;
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
    return decoder::Decoding::run(request, codepage::fromUtf8(bytes), engines).text;
}

struct Row {
    const char* name;
    std::string_view bytes;
    std::u16string_view separator;
    std::u16string_view equation;
};

const std::u16string kLongSeparator = u"<-><-><-><-><-><-><-><-><-><-><-><->!"; // linear search

// Empty bytes mean that the test builds the text with longSeparatorText(). In the row with U+FFFD
// as separator, the malformed bytes themselves turn into separators and leave 72, 105 and 33.
const Row kRows[] = {
    {"three-byte separator",
        "72\xE2\x82\xAC"
        "105\xE2\x82\xAC\xE2\x82\xAC"
        "33",
        u"\u20AC", u"%CHARCODE%"},
    {"four-byte separator",
        "72\xF0\x9F\x98\x80"
        "105",
        u"\U0001F600", u"%CHARCODE%"},
    {"two-unit separator whose start repeats", "72aab105ab33aaab", u"ab", u""},
    {"long separator with near misses", "", kLongSeparator, u"%CHARCODE%"},
    {"multi-byte characters inside elements", "73,\xC3\xA9,106", u",", u"%CHARCODE%-1"},
    {"invalid bytes next to the separator", "72,\xE2\x82,105\xFF,33,\xF0\x9F", u",", u"%CHARCODE%"},
    {"separator is a replacement character",
        "72\xC3"
        "105\xE2\x82"
        "33",
        u"\uFFFD", u"%CHARCODE%"},
    {"no separator at all",
        "72\xE2\x82\xAC"
        "105",
        u",", u"%CHARCODE%"},
    {"equation without token stops", "\xE2\x82\xAC,,65,66", u",", u"X"},
    {"only empty elements with an equation lacking the token", ",,", u",", u"X"},
};

std::string longSeparatorText()
{
    // The separator is plain ASCII, so copying it unit by unit into bytes loses nothing.
    const std::string sep(kLongSeparator.begin(), kLongSeparator.end());
    // The near misses are two short runs of the repeating pattern and the first 20 units of the
    // separator, broken off by "105". They must stay part of their elements, so only 72 and 33 are
    // numbers of their own.
    return "72" + sep + "<-><->" + sep.substr(0, 20) + "105" + sep + sep + "<-><-><-><->" + sep +
        "33";
}

TEST(Streaming, Utf8AtEveryCutEqualsWholeText)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = row.bytes.empty() ? longSeparatorText() : std::string(row.bytes);
        const std::u16string want = whole(bytes, row.separator, row.equation);
        std::vector<size_t> everyByte;
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(streamUtf8(bytes, row.separator, row.equation, {cut}).text, want);
            everyByte.push_back(cut);
        }
        EXPECT_EQ(streamUtf8(bytes, row.separator, row.equation, everyByte).text, want);
    }
}

TEST(Streaming, StopsOnTheFirstNonEmptyElementWithoutTheToken)
{
    EXPECT_TRUE(streamUtf8("\xE2\x82\xAC,,65,66", u",", u"X", {1}).stopped);
    EXPECT_FALSE(streamUtf8(",,", u",", u"X", {1}).stopped);
    EXPECT_FALSE(streamUtf8("65", u",", u"X", {1}).stopped);
}

// An element past the limit fails as one element however the text is cut, and a separator that
// straddles the place where its start was dropped is still found.
TEST(Streaming, OverlongElementFailsAsOneElement)
{
    DecodeRequest options;
    options.maxElementLength = 8;
    options.keepSkipped = 5;
    const std::string bytes =
        "72::" + std::string(30, '1') + "::105::" + std::string(9, ' ') + "::33";
    for (size_t chunk = 1; chunk <= 12; ++chunk) {
        SCOPED_TRACE(chunk);
        std::vector<size_t> cuts;
        for (size_t cut = chunk; cut < bytes.size(); cut += chunk)
            cuts.push_back(cut);
        const Streamed streamed = streamUtf8(bytes, u"::", u"", cuts, options);
        EXPECT_EQ(streamed.text, u"Hi!");
        EXPECT_EQ(streamed.summary.elements, 5u);
        EXPECT_EQ(streamed.summary.skipped, 2u);
        ASSERT_EQ(streamed.summary.firstSkipped.size(), 2u);
        EXPECT_EQ(streamed.summary.firstSkipped[0].index, 1u);
        EXPECT_EQ(streamed.summary.firstSkipped[0].status, ElementStatus::TooLong);
        EXPECT_EQ(streamed.summary.firstSkipped[0].length, 30u);
        // Its start is what was held when it passed the limit.
        const std::u16string& start = streamed.summary.firstSkipped[0].start;
        EXPECT_GT(start.size(), options.maxElementLength);
        EXPECT_EQ(start, std::u16string(start.size(), u'1'));
        EXPECT_EQ(streamed.summary.firstSkipped[1].index, 3u);
        EXPECT_EQ(streamed.summary.firstSkipped[1].length, 9u);

        // Without the token any non-empty element stops, however long.
        const std::string lacking = "::" + std::string(30, '1') + "::";
        std::vector<size_t> lackingCuts;
        for (size_t cut = chunk; cut < lacking.size(); cut += chunk)
            lackingCuts.push_back(cut);
        EXPECT_TRUE(streamUtf8(lacking, u"::", u"X", lackingCuts, options).stopped);
    }
}

// The bulk scan of direct mode drops codes above 255 without saying which; the summary must still
// name them, and count the same with or without descriptions.
TEST(Streaming, SummaryIsExactThroughTheBulkScan)
{
    std::string bytes;
    std::vector<uint64_t> dropped;
    for (int i = 0; i < 2000; ++i) {
        const bool drop = i % 331 == 17;
        if (drop)
            dropped.push_back(uint64_t(i));
        bytes += (drop ? "999" : std::to_string(32 + i % 90)) + ",";
    }
    bytes += ",x";
    const uint64_t empty = 1;
    dropped.push_back(2001);

    for (size_t keep : {size_t(0), size_t(3), size_t(100)}) {
        SCOPED_TRACE(keep);
        DecodeRequest options;
        options.keepSkipped = keep;
        const Streamed streamed =
            streamUtf8(bytes, u",", u"%CHARCODE%", {1000, 1001, 4000}, options);
        EXPECT_EQ(streamed.text, whole(bytes, u",", u"%CHARCODE%"));
        EXPECT_EQ(streamed.summary.elements, 2002u);
        EXPECT_EQ(streamed.summary.skipped, dropped.size());
        EXPECT_EQ(streamed.summary.empty, empty);
        EXPECT_EQ(streamed.summary.characters, 2002u - dropped.size() - empty);
        ASSERT_EQ(streamed.summary.firstSkipped.size(), std::min(keep, dropped.size()));
        for (size_t i = 0; i < streamed.summary.firstSkipped.size(); ++i) {
            const decoder::SkippedElement& skipped = streamed.summary.firstSkipped[i];
            EXPECT_EQ(skipped.index, dropped[i]);
            EXPECT_EQ(skipped.status,
                i + 1 < dropped.size() ? ElementStatus::OutOfRange : ElementStatus::NotANumber);
            EXPECT_EQ(skipped.start, i + 1 < dropped.size() ? u"999" : u"x");
        }
    }
}

// The element number in the equation runs on across chunks exactly as over the whole text, and
// the summary names skipped elements by the same numbers.
TEST(Streaming, IndexCountsAcrossChunks)
{
    std::string bytes;
    std::string want;
    std::vector<uint64_t> skipped;
    for (int i = 0; i < 300; ++i) {
        if (i % 23 == 5) {
            bytes += i % 2 ? "x," : ",";
            if (i % 2)
                skipped.push_back(uint64_t(i));
            continue;
        }
        const int code = 32 + i % 90;
        bytes += std::to_string(code + i) + ",";
        want.push_back(char(code));
    }
    auto engines = script::defaultEngineFactory();
    DecodeRequest request;
    request.separator = u",";
    request.equation = u"%charcode% - %index%";
    request.keepSkipped = 100;
    for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(64), bytes.size()}) {
        SCOPED_TRACE(chunk);
        decoder::Decoding decoding(request, engines);
        for (size_t at = 0; at < bytes.size(); at += chunk)
            decoding.feedUtf8(std::string_view(bytes).substr(at, chunk));
        const decoder::DecodeOutcome outcome = decoding.finish();
        EXPECT_EQ(codepage::toUtf8(outcome.text), want);
        std::vector<uint64_t> named;
        for (const decoder::SkippedElement& element : outcome.summary.firstSkipped)
            named.push_back(element.index);
        EXPECT_EQ(named, skipped);
    }
}

struct Utf8Row {
    const char* name;
    std::string_view bytes;
    std::u16string_view text;
};

// One U+FFFD for each maximal ill-formed subsequence.
const Utf8Row kUtf8Rows[] = {
    {"ASCII", "72,105 and more than eight bytes", u"72,105 and more than eight bytes"},
    {"non-ASCII inside a long ASCII run", "0123456789abcdefghij\xC3\xA9klmnopqrstuvwxyz0123456789",
        u"0123456789abcdefghij\u00E9klmnopqrstuvwxyz0123456789"},
    {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
        u"\u00E9\u20AC\U0001F600"},
    {"cut sequence before ASCII",
        "\xE2\x82"
        "A",
        u"\uFFFD"
        "A"},
    {"unfinished at the end", "A\xF0\x9F\x98", u"A\uFFFD"},
    {"lone continuation bytes",
        "\x80\xBF"
        "A",
        u"\uFFFD\uFFFD"
        "A"},
    {"overlong two-byte form", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"bytes that never start a sequence", "\xF5\xFF\xFE", u"\uFFFD\uFFFD\uFFFD"},
    {"NUL",
        "\0"
        "1"sv,
        u"\0"
        "1"sv},
};

// Decodes each row whole and then in two pieces for each cut, and both must give the same text.
TEST(Utf8Decoder, InPiecesAsWhole)
{
    for (const Utf8Row& row : kUtf8Rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(codepage::fromUtf8(row.bytes), row.text);
        for (size_t cut = 0; cut <= row.bytes.size(); ++cut) {
            // A new decoder for each cut, because it keeps the bytes of an unfinished character
            // between calls.
            codepage::Utf8Decoder utf8;
            std::u16string text;
            utf8.decode(row.bytes.substr(0, cut), text);
            utf8.decode(row.bytes.substr(cut), text);
            // Bytes still waiting at the end are settled here: "A" followed by three bytes of a
            // four-byte character gives "A" and a single U+FFFD.
            utf8.finish(text);
            EXPECT_EQ(text, row.text) << "cut at " << cut;
        }
    }
}

} // namespace
