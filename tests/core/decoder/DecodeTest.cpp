// Decode as the window sees it: the three inputs in, focus, message and caption out.
#include "core/decoder/Decode.h"
#include "core/decoder/StreamDecoder.h"

#include "tests/core/decoder/DecodeCases.h"
#include "tests/core/decoder/FakeEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace std::literals;
using decoder::FocusTarget;
using decoder::testing::Message;
using Row = decoder::testing::DecodeCase;
using script::Value;
namespace dt = decoder::testing;

namespace {

// Every expression the rows send to the engine; anything else fails.
std::map<std::u16string, Value> answers()
{
    return {
        {u"(60+5)", Value::longValue(65)},
        {u"(66)", Value::longValue(66)},
        {u"73-1", Value::longValue(72)},
        {u"106-1", Value::longValue(105)},
        {u"36+36", Value::longValue(72)},
        {u"131/2", Value::doubleValue(65.5)},
        {u"133/2", Value::doubleValue(66.5)},
        {u"720/10", Value::longValue(72)},
        {u"720/8", Value::longValue(90)},
        {u"72+0", Value::longValue(72)},
        {u"105+0", Value::longValue(105)},
        {u" 105+0", Value::longValue(105)},
        {u"1+ASC(\"A\")-1", Value::longValue(65)},
        {u"2+ASC(\"A\")-1", Value::longValue(66)},
        {u"79 XOR 7", Value::longValue(72)},
        {u"110 XOR 7", Value::longValue(105)},
        {u"\"7\" & 2", Value::string(u"72")},
        {u"\"7\" & 9", Value::string(u"79")},
        {u"72 - 0", Value::longValue(72)},
        {u"107 - 2", Value::longValue(105)},
        {u"72-0", Value::longValue(72)},
        {u"72+1", Value::longValue(73)},
        {u"72+2", Value::longValue(74)},
        {u"70", Value::longValue(70)},
        {u"101", Value::longValue(101)},
        {u"LEN(\"%INDEX%\")+65", Value::longValue(72)},
        {u"34-1", Value::longValue(33)},
        {u"95 XOR 23", Value::longValue(72)},
        {u"114 XOR 23", Value::longValue(101)},
        {u"123 XOR 23", Value::longValue(108)},
        {u"120 XOR 23", Value::longValue(111)},
        {u"54 XOR 23", Value::longValue(33)},
        {u"LEN(\" 12 \")+70", Value::longValue(74)},
        {u"LEN(\"1\")+70", Value::longValue(71)},
        {u"106 _\n-1", Value::longValue(105)},
        {u"106 _\r\n-1", Value::longValue(105)},
    };
}

void expectRow(const Row& row, const decoder::DecodeResult& result)
{
    SCOPED_TRACE(row.name);
    EXPECT_EQ(result.focus, row.focus);
    switch (row.message) {
    case Message::None: EXPECT_FALSE(result.message.has_value()); break;
    case Message::Separator: EXPECT_EQ(result.message, decoder::missingSeparatorMessage()); break;
    case Message::Token: EXPECT_EQ(result.message, decoder::missingTokenMessage()); break;
    }
    ASSERT_EQ(result.caption.has_value(), row.caption.has_value());
    if (row.caption) {
        EXPECT_EQ(*result.caption, *row.caption);
    }
}

TEST(Decode, RowsWithTableEngine)
{
    for (const Row& row : decoder::testing::kDecodeCases) {
        auto log = std::make_shared<dt::EngineLog>();
        auto engines = dt::fakeEngines(log, {answers()});
        expectRow(row, decoder::decode(row.text, row.separator, row.equation, engines));
    }
}

TEST(Decode, RowsWithRealEngine)
{
    auto engines = script::defaultEngineFactory();
    auto probe = engines();
    if (!probe)
        GTEST_SKIP() << "script engine not available yet";
    for (const Row& row : decoder::testing::kDecodeCases)
        expectRow(row, decoder::decode(row.text, row.separator, row.equation, engines));
}

TEST(Decode, MessageTexts)
{
    EXPECT_EQ(decoder::missingSeparatorMessage(),
        u"No split character specified.  Please enter a split character.  Example:  \", \"");
    EXPECT_EQ(decoder::missingTokenMessage(),
        u"Equation must either be empty or contain \"%CHARCODE%\" somewhere in the text box");
}

TEST(Decode, OneEnginePerClickAfterTheSeparatorTest)
{
    struct Case {
        const char* name;
        std::u16string_view text, separator, equation;
        int created;
        size_t evaluations;
    };
    const Case cases[] = {
        {"missing separator creates none", u"72,105", u"", u"%CHARCODE%-1", 0, 0},
        {"direct mode creates one and evaluates nothing", u"72,105", u",", u"%CHARCODE%", 1, 0},
        {"absent separator still creates one", u"72", u",", u"%CHARCODE%-1", 1, 0},
        {"equation without token evaluates nothing", u"72,105", u",", u"X", 1, 0},
        {"evaluation mode", u"73,106", u",", u"%CHARCODE%-1", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<dt::EngineLog>();
        decoder::decode(c.text, c.separator, c.equation, dt::fakeEngines(log, {answers()}));
        EXPECT_EQ(log->created, c.created);
        EXPECT_EQ(log->languages, std::vector<std::u16string>(size_t(c.created), u"VBScript"));
        EXPECT_EQ(log->evaluated.size(), c.evaluations);
    }
}

TEST(Decode, EngineFailuresAreReportedAndLeaveThePreview)
{
    const script::Error failure{429, u"fake", u"ActiveX component can't create object"};
    dt::FakeEngineOptions noEngine{answers()};
    noEngine.creationFailure = failure;
    dt::FakeEngineOptions noLanguage{answers()};
    noLanguage.languageFailure = failure;
    for (const auto& options : {noEngine, noLanguage}) {
        auto log = std::make_shared<dt::EngineLog>();
        auto result =
            decoder::decode(u"72,105", u",", u"%CHARCODE%", dt::fakeEngines(log, options));
        EXPECT_EQ(result.focus, FocusTarget::None);
        EXPECT_FALSE(result.caption.has_value());
        ASSERT_TRUE(result.message.has_value());
        EXPECT_EQ(*result.message, decoder::engineUnavailableMessage(failure));
        EXPECT_NE(result.message->find(u"unavailable"), std::u16string::npos);
        EXPECT_NE(result.message->find(failure.description), std::u16string::npos);
    }
    auto empty = decoder::decode(u"72,105", u",", u"%CHARCODE%", script::EngineFactory());
    EXPECT_FALSE(empty.caption.has_value());
    EXPECT_TRUE(empty.message.has_value());
}

TEST(Decode, RepeatedElementsReuseOnlyDeterministicResults)
{
    for (bool deterministic : {true, false}) {
        SCOPED_TRACE(deterministic ? "deterministic" : "not deterministic");
        auto log = std::make_shared<dt::EngineLog>();
        dt::FakeEngineOptions options{answers(), deterministic};
        auto result = decoder::decode(
            u"73,106,73,0,0,106,73", u",", u"%CHARCODE%-1", dt::fakeEngines(log, options));
        EXPECT_EQ(result.caption, u"HiHiH");
        EXPECT_EQ(log->evaluated.size(), deterministic ? 3u : 7u);
    }
}

TEST(Decode, SubstitutionTooLargeFailsOnlyItsElement)
{
    std::u16string equation;
    for (int i = 0; i < 20; ++i)
        equation += i ? u"+%CHARCODE%" : u"%CHARCODE%";
    std::u16string small;
    for (int i = 0; i < 20; ++i)
        small += i ? u"+1" : u"1";
    std::u16string text = u"1," + std::u16string(size_t(1) << 20, u'1') + u",1";
    auto log = std::make_shared<dt::EngineLog>();
    auto result = decoder::decode(
        text, u",", equation, dt::fakeEngines(log, {{{small, Value::longValue(72)}}}));
    EXPECT_EQ(result.caption, u"HH");
    EXPECT_EQ(log->evaluated.size(), 1u);
}

class ExhaustedEngine : public script::Engine {
public:
    std::optional<script::Error> setLanguage(std::u16string_view) override { return std::nullopt; }
    script::EvalOutcome eval(std::u16string_view expression) override
    {
        if (expression == u"0+0")
            throw std::bad_alloc();
        return {Value::string(std::u16string(expression.substr(0, expression.find(u'+'))))};
    }
};

TEST(Decode, AnElementThatExhaustsMemoryAddsNothing)
{
    script::EngineFactory engines = []() -> script::Result<std::unique_ptr<script::Engine>> {
        return std::unique_ptr<script::Engine>(std::make_unique<ExhaustedEngine>());
    };
    EXPECT_EQ(decoder::decode(u"72,0,105,0", u",", u"%CHARCODE%+0", engines).caption, u"Hi");
}

TEST(Decode, CancelChangesNothing)
{
    std::u16string text;
    for (int i = 0; i < 20000; ++i)
        text += u"73,";
    for (std::u16string_view equation : {u"%CHARCODE%"sv, u"%CHARCODE%-1"sv}) {
        SCOPED_TRACE(std::string(equation.begin(), equation.end()));
        auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
        size_t calls = 0;
        size_t lastDone = 0;
        decoder::DecodeOptions keepGoing;
        keepGoing.progress = [&](size_t done, size_t total) {
            EXPECT_GE(done, lastDone);
            EXPECT_LE(done, total);
            lastDone = done;
            ++calls;
            return true;
        };
        auto full = decoder::decode(text, u",", equation, engines, keepGoing);
        EXPECT_GT(calls, 0u);
        EXPECT_EQ(full.caption, decoder::decode(text, u",", equation, engines).caption);

        decoder::DecodeOptions cancel;
        cancel.progress = [](size_t, size_t) { return false; };
        auto cancelled = decoder::decode(text, u",", equation, engines, cancel);
        EXPECT_FALSE(cancelled.caption.has_value());
        EXPECT_FALSE(cancelled.message.has_value());
        EXPECT_EQ(cancelled.focus, FocusTarget::None);
    }
}

TEST(Decode, DecimalSeparatorOfTheLocale)
{
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>());
    decoder::DecodeOptions comma;
    comma.decimalSeparator = u',';
    EXPECT_EQ(decoder::decode(u"65,5;66", u";", u"", engines, comma).caption, u"BB");
    EXPECT_EQ(decoder::decode(u"65,5;66", u";", u"", engines).caption, u"B");
}

} // namespace

namespace {

using decoder::StreamDecoder;

// What a streaming front end shows: decode()'s steps before the cut, then the stream.
decoder::DecodeResult stream(std::u16string_view text, std::u16string_view separator,
    std::u16string_view equation, const script::EngineFactory& engines,
    const std::vector<size_t>& cuts)
{
    if (separator.empty())
        return {FocusTarget::Text2, decoder::missingSeparatorMessage(), std::nullopt};
    auto click = decoder::Decoder::create(equation, engines, u'.');
    if (!click)
        return {FocusTarget::None, decoder::engineUnavailableMessage(click.error()), std::nullopt};
    StreamDecoder streamed(*click.value(), separator);
    std::u16string output;
    size_t from = 0;
    for (size_t cut : cuts) {
        streamed.feed(text.substr(from, cut - from), output);
        from = cut;
    }
    streamed.feed(text.substr(from), output);
    streamed.finish(output);
    if (streamed.stopped())
        return {FocusTarget::Text4, decoder::missingTokenMessage(), output};
    return {FocusTarget::None, std::nullopt, output};
}

void expectSame(const decoder::DecodeResult& whole, const decoder::DecodeResult& streamed)
{
    EXPECT_EQ(streamed.focus, whole.focus);
    EXPECT_EQ(streamed.message, whole.message);
    EXPECT_EQ(streamed.caption, whole.caption);
}

TEST(StreamDecoder, EqualsWholeTextDecodingAtEveryChunkBoundary)
{
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
    for (const Row& row : decoder::testing::kDecodeCases) {
        SCOPED_TRACE(row.name);
        const auto whole = decoder::decode(row.text, row.separator, row.equation, engines);
        std::vector<size_t> everyUnit;
        for (size_t cut = 0; cut <= row.text.size(); ++cut) {
            expectSame(whole, stream(row.text, row.separator, row.equation, engines, {cut}));
            everyUnit.push_back(cut);
        }
        expectSame(whole, stream(row.text, row.separator, row.equation, engines, everyUnit));
    }
}

// Without a report to fill the stream takes the bulk scan; chunks end at every place.
TEST(StreamDecoder, BulkScanAcrossChunks)
{
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>());
    std::u16string text = u",";
    for (int i = 0; i < 30; ++i)
        text += u"72,105,300,7,, 33,";
    text += u"65";
    const auto whole = decoder::decode(text, u",", u"", engines);
    for (size_t chunk = 1; chunk <= 23; ++chunk) {
        SCOPED_TRACE(chunk);
        std::vector<size_t> cuts;
        for (size_t cut = chunk; cut < text.size(); cut += chunk)
            cuts.push_back(cut);
        expectSame(whole, stream(text, u",", u"", engines, cuts));
    }
}

TEST(StreamDecoder, SummaryTellsWhatWasSkippedAndWhy)
{
    using S = decoder::ElementStatus;
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
    decoder::Decoder direct(u"", std::move(engines().value()), u'.');
    decoder::StreamOptions options;
    options.keepSkipped = 10;
    options.maxElementLength = 1000;
    StreamDecoder streamed(direct, u",", options);
    std::u16string out;
    const std::u16string tooLong(options.maxElementLength + 5, u'1');
    streamed.feed(u"72,300,x,", out);
    for (size_t at = 0; at < tooLong.size(); at += 64)
        streamed.feed(std::u16string_view(tooLong).substr(at, 64), out);
    streamed.feed(u",,105", out);
    streamed.finish(out);
    EXPECT_EQ(out, u"Hi");
    const decoder::StreamSummary& summary = streamed.summary();
    EXPECT_TRUE(summary.separatorFound);
    EXPECT_EQ(summary.elements, 6u);
    EXPECT_EQ(summary.characters, 2u);
    EXPECT_EQ(summary.skipped, 3u);
    EXPECT_EQ(summary.empty, 1u);
    ASSERT_EQ(summary.firstSkipped.size(), 3u);
    const std::tuple<uint64_t, S, size_t> want[] = {
        {1, S::OutOfRange, 3}, {2, S::NotANumber, 1}, {3, S::TooLong, tooLong.size()}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(summary.firstSkipped[i].index, std::get<0>(want[i]));
        EXPECT_EQ(summary.firstSkipped[i].status, std::get<1>(want[i]));
        EXPECT_EQ(summary.firstSkipped[i].length, std::get<2>(want[i]));
    }
    EXPECT_EQ(summary.firstSkipped[0].start, u"300");
    EXPECT_EQ(summary.firstSkipped[2].start, tooLong.substr(0, StreamDecoder::kStartLength));

    decoder::Decoder evaluated(u"720/%CHARCODE%", std::move(engines().value()), u'.');
    StreamDecoder failing(evaluated, u",", options);
    out.clear();
    failing.feed(u"10,0", out);
    failing.finish(out);
    EXPECT_EQ(out, u"H");
    ASSERT_EQ(failing.summary().firstSkipped.size(), 1u);
    const decoder::SkippedElement& failed = failing.summary().firstSkipped[0];
    EXPECT_EQ(failed.status, S::EngineError);
    EXPECT_EQ(failed.errorNumber, 11);
    EXPECT_EQ(failed.errorDescription, u"Division by zero");

    decoder::Decoder none(u"", std::move(engines().value()), u'.');
    StreamDecoder noSeparator(none, u";", options);
    out.clear();
    noSeparator.feed(u"72,105", out);
    noSeparator.finish(out);
    EXPECT_EQ(out, u"");
    EXPECT_FALSE(noSeparator.summary().separatorFound);
    EXPECT_EQ(noSeparator.summary().elements, 0u);
}

// A wrapped list's element of blanks and line breaks is empty, not a failure, in both modes.
TEST(StreamDecoder, BlankElementsCountAsEmpty)
{
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
    for (const std::u16string_view equation : {u"", u"%CHARCODE%+0"}) {
        SCOPED_TRACE(std::string(equation.begin(), equation.end()));
        decoder::StreamSummary summary;
        decoder::DecodeOptions options;
        options.summary = &summary;
        options.keepSkipped = 10;
        const auto result =
            decoder::decode(u"72,\r\n, \t,\u2028,,105"sv, u",", equation, engines, options);
        EXPECT_EQ(result.caption, u"Hi");
        EXPECT_EQ(summary.empty, 4u);
        EXPECT_EQ(summary.skipped, 0u);
    }
}

TEST(StreamDecoder, Utf8ChunksMayCutACharacter)
{
    // "72" "," U+20AC "," "105" with a bad byte; every cut of the bytes gives the same text.
    const std::string bytes = "72,\xE2\x82\xAC,\xFF"
                              "105";
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>());
    const std::u16string whole = codepage::fromUtf8(bytes);
    EXPECT_EQ(whole, u"72,\u20AC,\uFFFD105");
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        decoder::Decoder direct(u"", std::move(engines().value()), u'.');
        StreamDecoder streamed(direct, u",");
        std::u16string out;
        streamed.feedUtf8(std::string_view(bytes).substr(0, cut), out);
        streamed.feedUtf8(std::string_view(bytes).substr(cut), out);
        streamed.finish(out);
        EXPECT_EQ(out, u"H") << cut;
    }
    EXPECT_EQ(codepage::fromUtf8("\xF0\x9F\x98\x80\xE2\x82"), u"\U0001F600\uFFFD");
    EXPECT_EQ(codepage::fromUtf8("\xED\xA0\x80"
                                 "a"),
        u"\uFFFD\uFFFD\uFFFDa");
}

} // namespace
