// Elements that bind the equation compiled once decode exactly as substituted ones do.
#include "base/codepage/Utf8.h"
#include "core/decoder/Decoder.h"
#include "core/decoder/Decoding.h"
#include "core/decoder/Splitter.h"
#include "core/decoder/UpperCase.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using decoder::Decoder;
using decoder::ElementStatus;
using decoder::EvaluationPath;

struct Decoded {
    std::u16string text;
    std::vector<int32_t> errors; // the error number of each element that failed to evaluate
    uint64_t evaluations = 0;
};

Decoded decodeBy(EvaluationPath path, std::u16string_view equation,
    const std::vector<std::u16string_view>& elements)
{
    auto engine = decoder::createEngine(script::defaultEngineFactory());
    EXPECT_TRUE(engine.ok());
    Decoder decoder(decoder::upperCase(equation), std::move(engine).value(), u'.', path);
    Decoded out;
    for (size_t i = 0; i < elements.size(); ++i) {
        const decoder::ElementOutcome outcome = decoder.handle(elements[i], i);
        if (outcome.status == ElementStatus::Appended)
            out.text.push_back(outcome.character);
        else if (outcome.status == ElementStatus::EngineError)
            out.errors.push_back(outcome.errorNumber);
    }
    out.evaluations = decoder.evaluations();
    return out;
}

// The compiled path's result, checked against substitution's.
Decoded decodeBoth(std::u16string_view equation, const std::vector<std::u16string_view>& elements)
{
    const Decoded compiled = decodeBy(EvaluationPath::Compiled, equation, elements);
    const Decoded substituted = decodeBy(EvaluationPath::Substitution, equation, elements);
    EXPECT_EQ(compiled.text, substituted.text);
    EXPECT_EQ(compiled.errors, substituted.errors);
    return compiled;
}

TEST(CompiledPath, RndRunsOneSequenceThroughBoundAndSubstitutedElements)
{
    // "(0)" and "-0" are expressions, substituted; the others bind the compiled equation.
    const Decoded d =
        decodeBoth(u"%CHARCODE% + 32 + Int(Rnd * 100)", {u"0", u" 0", u"(0)", u"0", u"-0", u"0"});
    EXPECT_EQ(d.text, u"fUY<>m") << "the language's sequence from its initial seed";
    EXPECT_EQ(d.evaluations, 6u) << "Rnd's outcomes are never reused";
}

TEST(CompiledPath, RepeatedSmallIntegersReuseOutcomesErrorsIncluded)
{
    const Decoded d = decodeBoth(u"1 \\ (%CHARCODE% - 72) + 65", {u"72", u" 72", u"072", u"73"});
    EXPECT_EQ(d.text, u"B");
    EXPECT_EQ(d.errors, (std::vector<int32_t>{11, 11, 11}));
    EXPECT_EQ(d.evaluations, 2u);
}

TEST(CompiledPath, WrappedElementsBindAsTheirNumbers)
{
    const Decoded d =
        decodeBoth(u"%CHARCODE% - 1", {u"73\n", u"\r\n106", u"106\r\n", u"34\u2028", u"106 _\n"});
    EXPECT_EQ(d.text, u"Hii!i");
    EXPECT_EQ(d.evaluations, 4u) << "the second 106 is looked up, the continuation substituted";
}

TEST(CompiledPath, ASignedElementIsAnExpressionToTheComparisonRules)
{
    // A text compared with a literal converts; compared with an expression's number it is larger.
    const Decoded d = decodeBoth(u"(\"abc\" = %CHARCODE%) + 66", {u"5", u"-5", u"5 "});
    EXPECT_EQ(d.text, u"B");
    EXPECT_EQ(d.errors, (std::vector<int32_t>{13, 13}));
}

// Texts of random elements from `pool`, mostly its first four, decoded by the stream with its bulk
// paths and, to check it against, element by element with every element substituted: the text and
// the summary must be the same.
void expectStreamAgreesWithSubstitution(const std::vector<std::u16string_view>& pool,
    const std::vector<std::u16string_view>& equations, unsigned seed)
{
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        const size_t elements = 1 + random() % 400;
        for (size_t i = 0; i < elements; ++i) {
            text.append(random() % 4 != 0 ? pool[random() % 4] : pool[random() % pool.size()]);
            text.push_back(u',');
        }
        const std::u16string_view equation = equations[size_t(round) % equations.size()];
        const auto range =
            round % 3 == 0 ? decoder::CodeRange::Unicode : decoder::CodeRange::Windows1252;
        decoder::DecodeRequest request;
        request.equation = equation;
        request.separator = u",";
        request.range = range;
        request.keepSkipped = size_t(round % 2);
        auto engine = decoder::createEngine(script::defaultEngineFactory());
        ASSERT_TRUE(engine.ok());
        Decoder one(decoder::upperCase(equation), std::move(engine).value(), u'.',
            EvaluationPath::Substitution);
        one.setCodeRange(range);
        decoder::Splitter splitter(text, u",");
        std::u16string_view element;
        std::u16string want;
        uint64_t index = 0, skipped = 0, empty = 0;
        std::optional<decoder::ElementOutcome> firstSkipped;
        uint64_t firstSkippedIndex = 0;
        while (splitter.next(element)) {
            const decoder::ElementOutcome outcome = one.handle(element, index++);
            if (outcome.status == ElementStatus::Appended) {
                want.push_back(outcome.character);
                if (outcome.low != 0)
                    want.push_back(outcome.low);
            } else if (outcome.status == ElementStatus::Empty) {
                ++empty;
            } else if (skipped++ == 0) {
                firstSkipped = outcome;
                firstSkippedIndex = index - 1;
            }
        }
        // The wide scan and the portable one, over the text and over its UTF-8; with a cancel
        // token the stream also reports its progress as it goes.
        const decoder::CancelToken cancel;
        const decoder::CancelToken* const token = round % 4 == 1 ? &cancel : nullptr;
        const std::string bytes = codepage::toUtf8(text);
        for (const decoder::ScanPath path :
            {decoder::ScanPath::Widest, decoder::ScanPath::Avx2, decoder::ScanPath::Portable}) {
            request.scan = path;
            decoder::Decoding fed(request, script::defaultEngineFactory(), token);
            const size_t half = random() % (bytes.size() + 1);
            fed.feedUtf8(std::string_view(bytes).substr(0, half));
            fed.feedUtf8(std::string_view(bytes).substr(half));
            const decoder::DecodeOutcome outcomes[] = {
                decoder::Decoding::run(request, text, script::defaultEngineFactory(), token),
                fed.finish()};
            for (const decoder::DecodeOutcome& bulk : outcomes) {
                const std::string context = "round " + std::to_string(round) + ", path " +
                    std::to_string(int(path)) + (&bulk == outcomes ? ", text" : ", UTF-8");
                ASSERT_EQ(bulk.text, want) << context;
                EXPECT_EQ(bulk.summary.elements, index) << context;
                EXPECT_EQ(bulk.summary.skipped, skipped) << context;
                EXPECT_EQ(bulk.summary.empty, empty) << context;
                if (request.keepSkipped != 0 && firstSkipped) {
                    ASSERT_EQ(bulk.summary.firstSkipped.size(), 1u) << context;
                    EXPECT_EQ(bulk.summary.firstSkipped[0].index, firstSkippedIndex) << context;
                    EXPECT_EQ(bulk.summary.firstSkipped[0].status, firstSkipped->status) << context;
                    EXPECT_EQ(bulk.summary.firstSkipped[0].errorNumber, firstSkipped->errorNumber)
                        << context;
                }
            }
        }
    }
}

// The stream answers repeated elements of digits alone from the table in bulk.
TEST(CompiledPath, TabledElementsInBulkAgreeWithSubstitution)
{
    expectStreamAgreesWithSubstitution(
        {u"72", u"072", u"0072", u"9", u"0", u"0000", u"9999", u"10000", u"300", u"255", u"66",
            u" 66", u"66 ", u"66\n", u"\r\n66", u"+66", u"6.5", u"&H42", u"x", u""},
        {u"%CHARCODE%-1", u"(%CHARCODE% Xor 7)+1", u"%CHARCODE% Mod 300",
            u"1 \\ (%CHARCODE% - 72) + 65", u"%CHARCODE% * 20", u"%CHARCODE% + Int(Rnd)",
            u"%CHARCODE% + %INDEX% Mod 2"},
        24);
}

// Characters at the top of the range for the first codes, which a scan holds in registers, where
// U+FFFF marks a code it does not know.
TEST(CompiledPath, TabledCharactersOfTheWholeRangeAgreeWithSubstitution)
{
    expectStreamAgreesWithSubstitution({u"0", u"1", u"127", u"65", u"2", u"3", u"126", u"128",
                                           u"64", u"63", u"9999", u"5000", u"x"},
        {u"65535 - %CHARCODE%", u"(%CHARCODE% Xor 127) + 65408", u"%CHARCODE% Mod 64 + 65472"}, 26);
}

// Elements the table does not serve (wide values, or an equation that reads Rnd) are evaluated a
// batch at a time; failures, codes out of range and other shapes among them go the ordinary way.
TEST(CompiledPath, ElementsEvaluatedInBulkAgreeWithSubstitution)
{
    expectStreamAgreesWithSubstitution(
        {u"65601", u"123456789", u"72", u"99999", u"65536", u"0065600", u"999999999", u"1000000000",
            u"2147483647", u"65792", u"32768", u"12345678", u"-65601", u"65601.5", u" 65601",
            u"70000", u"", u"x"},
        {u"%CHARCODE% Mod 256", u"%CHARCODE%-1+Int(Rnd)", u"(%CHARCODE% Xor 7) And 255",
            u"CInt(%CHARCODE% - 65536) + 1", u"1 \\ (%CHARCODE% - 70000) + Int(Rnd * 3) + 65",
            u"%CHARCODE% \\ 1000", u"Fix(%CHARCODE% / 1000) - 60"},
        25);
}

} // namespace
