// The decoding every front end drives: a request and the text in, the outcome out.
#include "base/codepage/Utf8.h"
#include "core/decoder/Decoding.h"

#include "tests/core/decoder/DecodeCases.h"
#include "tests/core/decoder/FakeEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace std::literals;
using decoder::DecodeEnd;
using decoder::DecodeOutcome;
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

decoder::DecodeRequest request(std::u16string_view separator, std::u16string_view equation)
{
    decoder::DecodeRequest request;
    request.separator = separator;
    request.equation = equation;
    return request;
}

DecodeOutcome decode(std::u16string_view text, std::u16string_view separator,
    std::u16string_view equation, const script::EngineFactory& engines,
    const decoder::CancelToken* cancel = nullptr)
{
    return decoder::Decoding::run(request(separator, equation), text, engines, cancel);
}

void expectRow(const Row& row, const DecodeOutcome& outcome)
{
    SCOPED_TRACE(row.name);
    EXPECT_EQ(outcome.end, row.end);
    EXPECT_EQ(outcome.text, row.decoded);
}

TEST(Decoding, RowsWithTableEngine)
{
    for (const Row& row : decoder::testing::kDecodeCases) {
        auto log = std::make_shared<dt::EngineLog>();
        auto engines = dt::fakeEngines(log, {answers()});
        expectRow(row, decode(row.text, row.separator, row.equation, engines));
    }
}

TEST(Decoding, RowsWithRealEngine)
{
    auto engines = script::defaultEngineFactory();
    auto probe = engines();
    if (!probe)
        GTEST_SKIP() << "script engine not available yet";
    for (const Row& row : decoder::testing::kDecodeCases)
        expectRow(row, decode(row.text, row.separator, row.equation, engines));
}

TEST(Decoding, MessageTexts)
{
    EXPECT_EQ(decoder::missingSeparatorMessage(),
        u"No split character specified.  Please enter a split character.  Example:  \", \"");
    EXPECT_EQ(decoder::missingTokenMessage(),
        u"Equation must either be empty or contain \"%CHARCODE%\" somewhere in the text box");
}

TEST(Decoding, OneEnginePerClickAfterTheSeparatorTest)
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
        decode(c.text, c.separator, c.equation, dt::fakeEngines(log, {answers()}));
        EXPECT_EQ(log->created, c.created);
        EXPECT_EQ(log->languages, std::vector<std::u16string>(size_t(c.created), u"VBScript"));
        EXPECT_EQ(log->evaluated.size(), c.evaluations);
    }
}

TEST(Decoding, EngineFailuresAreReported)
{
    const script::Error failure{429, u"fake", u"ActiveX component can't create object"};
    dt::FakeEngineOptions noEngine{answers()};
    noEngine.creationFailure = failure;
    dt::FakeEngineOptions noLanguage{answers()};
    noLanguage.languageFailure = failure;
    for (const auto& options : {noEngine, noLanguage}) {
        auto log = std::make_shared<dt::EngineLog>();
        auto result = decode(u"72,105", u",", u"%CHARCODE%", dt::fakeEngines(log, options));
        EXPECT_EQ(result.end, DecodeEnd::NoEngine);
        ASSERT_TRUE(result.engineError.has_value());
        EXPECT_EQ(result.engineError->number, failure.number);
        const std::u16string message = decoder::engineUnavailableMessage(*result.engineError);
        EXPECT_NE(message.find(u"unavailable"), std::u16string::npos);
        EXPECT_NE(message.find(failure.description), std::u16string::npos);
    }
    EXPECT_EQ(
        decode(u"72,105", u",", u"%CHARCODE%", script::EngineFactory()).end, DecodeEnd::NoEngine);
}

TEST(Decoding, RepeatedElementsReuseOnlyDeterministicResults)
{
    for (bool deterministic : {true, false}) {
        SCOPED_TRACE(deterministic ? "deterministic" : "not deterministic");
        auto log = std::make_shared<dt::EngineLog>();
        dt::FakeEngineOptions options{answers(), deterministic};
        auto result =
            decode(u"73,106,73,0,0,106,73", u",", u"%CHARCODE%-1", dt::fakeEngines(log, options));
        EXPECT_EQ(result.text, u"HiHiH");
        EXPECT_EQ(log->evaluated.size(), deterministic ? 3u : 7u);
    }
}

TEST(Decoding, SubstitutionTooLargeFailsOnlyItsElement)
{
    std::u16string equation;
    for (int i = 0; i < 20; ++i)
        equation += i ? u"+%CHARCODE%" : u"%CHARCODE%";
    std::u16string small;
    for (int i = 0; i < 20; ++i)
        small += i ? u"+1" : u"1";
    std::u16string text = u"1," + std::u16string(size_t(1) << 20, u'1') + u",1";
    auto log = std::make_shared<dt::EngineLog>();
    auto result =
        decode(text, u",", equation, dt::fakeEngines(log, {{{small, Value::longValue(72)}}}));
    EXPECT_EQ(result.text, u"HH");
    EXPECT_EQ(log->evaluated.size(), 1u);
}

// Returns the text before the first plus sign as a string, so "72+0" gives "72", and throws for
// "0+0" to imitate running out of memory on one element.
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

TEST(Decoding, AnElementThatExhaustsMemoryAddsNothing)
{
    script::EngineFactory engines = []() -> script::Result<std::unique_ptr<script::Engine>> {
        return std::unique_ptr<script::Engine>(std::make_unique<ExhaustedEngine>());
    };
    EXPECT_EQ(decode(u"72,0,105,0", u",", u"%CHARCODE%+0", engines).text, u"Hi");
}

// The token is read between elements by the loop, and by the engine inside an evaluation.
TEST(Decoding, CancelTokenStopsTheLoopAndTheProgressCounts)
{
    std::u16string text;
    for (int i = 0; i < 20000; ++i)
        text += u"73,";
    for (std::u16string_view equation : {u"%CHARCODE%"sv, u"%CHARCODE%-1"sv}) {
        SCOPED_TRACE(std::string(equation.begin(), equation.end()));
        auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
        decoder::CancelToken idle;
        decoder::Decoding whole(request(u",", equation), engines, &idle);
        const size_t half = text.size() / 2;
        whole.feed(std::u16string_view(text).substr(0, half));
        EXPECT_GT(whole.consumed(), half - 4);
        EXPECT_LE(whole.consumed(), half);
        const DecodeOutcome full = whole.finish(std::u16string_view(text).substr(half));
        EXPECT_EQ(whole.consumed(), text.size());
        EXPECT_EQ(full.end, DecodeEnd::Done);
        EXPECT_EQ(full.text, decode(text, u",", equation, engines).text);

        decoder::CancelToken cancel;
        decoder::Decoding cancelled(request(u",", equation), engines, &cancel);
        cancelled.feed(std::u16string_view(text).substr(0, 30));
        cancel.cancel();
        cancelled.feed(std::u16string_view(text).substr(30, half));
        EXPECT_FALSE(cancelled.open());
        const DecodeOutcome stopped = cancelled.finish(std::u16string_view(text).substr(half));
        EXPECT_EQ(stopped.end, DecodeEnd::Cancelled);
        EXPECT_LT(stopped.text.size(), full.text.size());
    }
}

TEST(Decoding, DecimalSeparatorOfTheLocale)
{
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>());
    decoder::DecodeRequest comma = request(u";", u"");
    comma.decimalSeparator = u',';
    EXPECT_EQ(decoder::Decoding::run(comma, u"65,5;66", engines).text, u"BB");
    EXPECT_EQ(decode(u"65,5;66", u";", u"", engines).text, u"B");
}

} // namespace

namespace {

// What a streaming front end gets: the text fed in pieces that end at `cuts`.
DecodeOutcome stream(std::u16string_view text, std::u16string_view separator,
    std::u16string_view equation, const script::EngineFactory& engines,
    const std::vector<size_t>& cuts)
{
    decoder::Decoding streamed(request(separator, equation), engines);
    size_t from = 0;
    for (size_t cut : cuts) {
        streamed.feed(text.substr(from, cut - from));
        from = cut;
    }
    streamed.feed(text.substr(from));
    return streamed.finish();
}

void expectSame(const DecodeOutcome& whole, const DecodeOutcome& streamed)
{
    EXPECT_EQ(streamed.end, whole.end);
    EXPECT_EQ(streamed.text, whole.text);
}

TEST(Decoding, EqualsWholeTextDecodingAtEveryChunkBoundary)
{
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
    for (const Row& row : decoder::testing::kDecodeCases) {
        SCOPED_TRACE(row.name);
        const auto whole = decode(row.text, row.separator, row.equation, engines);
        std::vector<size_t> everyUnit;
        for (size_t cut = 0; cut <= row.text.size(); ++cut) {
            expectSame(whole, stream(row.text, row.separator, row.equation, engines, {cut}));
            everyUnit.push_back(cut);
        }
        expectSame(whole, stream(row.text, row.separator, row.equation, engines, everyUnit));
    }
}

// Without a report to fill the stream takes the bulk scan; chunks end at every place.
TEST(Decoding, BulkScanAcrossChunks)
{
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>());
    std::u16string text = u",";
    for (int i = 0; i < 30; ++i)
        text += u"72,105,300,7,, 33,";
    text += u"65";
    const auto whole = decode(text, u",", u"", engines);
    for (size_t chunk = 1; chunk <= 23; ++chunk) {
        SCOPED_TRACE(chunk);
        std::vector<size_t> cuts;
        for (size_t cut = chunk; cut < text.size(); cut += chunk)
            cuts.push_back(cut);
        expectSame(whole, stream(text, u",", u"", engines, cuts));
    }
}

TEST(Decoding, SummaryTellsWhatWasSkippedAndWhy)
{
    using S = decoder::ElementStatus;
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
    decoder::DecodeRequest describing = request(u",", u"");
    describing.keepSkipped = 10;
    describing.maxElementLength = 1000;
    decoder::Decoding direct(describing, engines);
    const std::u16string tooLong(describing.maxElementLength + 5, u'1');
    direct.feed(u"72,300,x,");
    for (size_t at = 0; at < tooLong.size(); at += 64)
        direct.feed(std::u16string_view(tooLong).substr(at, 64));
    direct.feed(u",,105");
    const DecodeOutcome outcome = direct.finish();
    EXPECT_EQ(outcome.text, u"Hi");
    const decoder::StreamSummary& summary = outcome.summary;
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
    EXPECT_EQ(
        summary.firstSkipped[2].start, tooLong.substr(0, decoder::StreamDecoder::kStartLength));

    describing.equation = u"720/%CHARCODE%";
    const DecodeOutcome failing = decoder::Decoding::run(describing, u"10,0", engines);
    EXPECT_EQ(failing.text, u"H");
    ASSERT_EQ(failing.summary.firstSkipped.size(), 1u);
    const decoder::SkippedElement& failed = failing.summary.firstSkipped[0];
    EXPECT_EQ(failed.status, S::EngineError);
    EXPECT_EQ(failed.errorNumber, 11);
    EXPECT_EQ(failed.errorDescription, u"Division by zero");

    describing.equation.clear();
    describing.separator = u";";
    const DecodeOutcome noSeparator = decoder::Decoding::run(describing, u"72,105", engines);
    EXPECT_EQ(noSeparator.end, DecodeEnd::SeparatorNotFound);
    EXPECT_EQ(noSeparator.text, u"");
    EXPECT_FALSE(noSeparator.summary.separatorFound);
    EXPECT_EQ(noSeparator.summary.elements, 0u);
}

// Counted over every skipped element, those the bulk scan drops and those past the kept ones too.
TEST(Decoding, CommonReasonOfTheSkippedElements)
{
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
    struct Case {
        const char* name;
        std::u16string_view text, equation;
        size_t keep;
        std::u16string_view reason;
    };
    const Case cases[] = {
        {"nothing skipped", u"72,,105", u"", 0, u""},
        {"through the bulk scan", u"x,300,301,302,72", u"", 0, u"outside 0 to 255"},
        {"element by element", u"x,300,301,302,72", u"", 100, u"outside 0 to 255"},
        {"beyond the kept ones", u"300,x,y,z,72", u"", 1, u"not a number"},
        {"an engine error with its text", u"10,0,0,300", u"720/%CHARCODE%", 0,
            u"error 11: Division by zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        decoder::DecodeRequest asked = request(u",", c.equation);
        asked.keepSkipped = c.keep;
        EXPECT_EQ(decoder::Decoding::run(asked, c.text, engines).commonReason, c.reason);
    }
}

// The key finder's reading: each number as it stands, and its place among all elements.
TEST(Decoding, ReadsTheElementsNumbersWithoutAnEngine)
{
    decoder::DecodeRequest read = request(u",", u"X");
    read.readCodes = true;
    const DecodeOutcome outcome =
        decoder::Decoding::run(read, u"72,,-5,x,300,&H41, 7 ,99999999999", script::EngineFactory());
    EXPECT_EQ(outcome.end, DecodeEnd::Done);
    EXPECT_EQ(outcome.text, u"");
    std::vector<std::pair<uint64_t, int64_t>> codes;
    for (const decoder::ElementCode& code : outcome.codes)
        codes.emplace_back(code.index, code.code);
    const std::vector<std::pair<uint64_t, int64_t>> want = {
        {0, 72}, {2, -5}, {4, 300}, {5, 65}, {6, 7}};
    EXPECT_EQ(codes, want);
    EXPECT_EQ(outcome.summary.elements, 8u);
    EXPECT_EQ(decoder::Decoding::run(read, u"72", {}).codes.size(), 0u);

    // As many as asked for, in the caller's notation.
    read.maxCodes = 2;
    read.readCode = [](std::u16string_view element) -> std::optional<int64_t> {
        if (element.size() != 2 || element[0] != u'x')
            return std::nullopt;
        return int64_t(element[1] - u'0');
    };
    decoder::Decoding limited(read, {});
    limited.feed(u"x1,72,,x2,");
    EXPECT_FALSE(limited.open());
    const DecodeOutcome two = limited.finish(u"x3");
    EXPECT_EQ(two.end, DecodeEnd::Done);
    ASSERT_EQ(two.codes.size(), 2u);
    EXPECT_EQ(two.codes[1].index, 3u);
    EXPECT_EQ(two.codes[1].code, 2);
}

// An extracted array: one code, or none, is still an array to decode.
TEST(Decoding, ArrayRequestTakesATextWithoutTheSeparator)
{
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
    const decoder::DecodeRequest array = decoder::arrayRequest(u"%charcode%-1", u'.');
    EXPECT_EQ(decoder::Decoding::run(array, u"73", engines).text, u"H");
    EXPECT_EQ(decoder::Decoding::run(array, u"73,106", engines).text, u"Hi");
    const DecodeOutcome none = decoder::Decoding::run(array, u"", engines);
    EXPECT_EQ(none.end, DecodeEnd::Done);
    EXPECT_EQ(none.text, u"");
}

// A wrapped list's element of blanks and line breaks is empty, not a failure, in both modes.
TEST(Decoding, BlankElementsCountAsEmpty)
{
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>(), {answers()});
    for (const std::u16string_view equation : {u"", u"%CHARCODE%+0"}) {
        SCOPED_TRACE(std::string(equation.begin(), equation.end()));
        decoder::DecodeRequest asked = request(u",", equation);
        asked.keepSkipped = 10;
        const DecodeOutcome result =
            decoder::Decoding::run(asked, u"72,\r\n, \t,\u2028,,105"sv, engines);
        EXPECT_EQ(result.text, u"Hi");
        EXPECT_EQ(result.summary.empty, 4u);
        EXPECT_EQ(result.summary.skipped, 0u);
    }
}

TEST(Decoding, Utf8ChunksMayCutACharacter)
{
    // "72" "," U+20AC "," "105" with a bad byte; every cut of the bytes gives the same text.
    const std::string bytes = "72,\xE2\x82\xAC,\xFF"
                              "105";
    auto engines = dt::fakeEngines(std::make_shared<dt::EngineLog>());
    const std::u16string whole = codepage::fromUtf8(bytes);
    EXPECT_EQ(whole, u"72,\u20AC,\uFFFD105");
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        decoder::Decoding streamed(request(u",", u""), engines);
        streamed.feedUtf8(std::string_view(bytes).substr(0, cut));
        streamed.feedUtf8(std::string_view(bytes).substr(cut));
        EXPECT_EQ(streamed.finish().text, u"H") << cut;
    }
    EXPECT_EQ(codepage::fromUtf8("\xF0\x9F\x98\x80\xE2\x82"), u"\U0001F600\uFFFD");
    EXPECT_EQ(codepage::fromUtf8("\xED\xA0\x80"
                                 "a"),
        u"\uFFFD\uFFFD\uFFFDa");
}

TEST(Decoding, RestartInDirectModeStartsTheNextTextAnew)
{
    auto log = std::make_shared<dt::EngineLog>();
    auto engines = dt::fakeEngines(log, {answers()});
    decoder::DecodeRequest describing = request(u",", u"");
    describing.keepSkipped = 10;
    decoder::Decoding direct(describing, engines);
    const DecodeOutcome first = direct.finish(u"72,300,105");
    ASSERT_TRUE(direct.restart());
    const DecodeOutcome second = direct.finish(u"x,72");
    expectSame(decoder::Decoding::run(describing, u"x,72", engines), second);
    EXPECT_EQ(first.text, u"Hi");
    EXPECT_EQ(second.summary.elements, 2u);
    EXPECT_EQ(second.summary.firstSkipped.size(), 1u);
    EXPECT_EQ(second.summary.firstSkipped.front().index, 0u);
}

// Each text decodes as on a new decoding: Rnd's sequence from its start, the index from 0, errors
// and their reasons alike, though the outcomes known from the texts before are kept.
TEST(Decoding, RestartedEvaluationDecodesAsANewDecoding)
{
    const auto engines = script::defaultEngineFactory();
    const std::u16string_view texts[] = {u"72,105,72", u"105,x,72", u"0,72"};
    for (const std::u16string_view equation : {u"%CHARCODE% Xor 7", u"%CHARCODE%+Int(Rnd*40)",
             u"Int(Rnd(-%CHARCODE%)*90)+33", u"%CHARCODE%+%INDEX%", u"720/%CHARCODE%"}) {
        SCOPED_TRACE(codepage::toUtf8(equation));
        decoder::DecodeRequest describing = request(u",", equation);
        describing.keepSkipped = 10;
        decoder::Decoding reused(describing, engines);
        for (const std::u16string_view text : texts) {
            const DecodeOutcome fresh = decoder::Decoding::run(describing, text, engines);
            const DecodeOutcome again = reused.finish(text);
            expectSame(fresh, again);
            EXPECT_EQ(again.summary.skipped, fresh.summary.skipped);
            EXPECT_EQ(again.commonReason, fresh.commonReason);
            ASSERT_TRUE(reused.restart());
        }
    }

    // A new decoding would run an element that spent the work budget again, and count it.
    decoder::Decoding spending(
        request(u",",
            u"Len(Space(40000000)) + Len(Space(40000000)) + Len(Space(40000000)) + "
            u"%CHARCODE%"),
        engines);
    EXPECT_EQ(spending.finish(u"72,72").summary.outOfWork, 1u);
    EXPECT_FALSE(spending.restart());
}

} // namespace
