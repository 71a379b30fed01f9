// Elements that bind the equation compiled once decode exactly as substituted ones do.
#include "core/decoder/Decoder.h"
#include "core/decoder/Decoding.h"
#include "core/decoder/Splitter.h"
#include "core/decoder/UpperCase.h"

#include <gtest/gtest.h>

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

// The stream answers repeated elements of digits alone from the table in bulk; with every element
// substituted one at a time, the text and the summary must be the same.
TEST(CompiledPath, TabledElementsInBulkAgreeWithSubstitution)
{
    const std::vector<std::u16string_view> pool = {u"72", u"072", u"0072", u"9", u"0", u"0000",
        u"9999", u"10000", u"300", u"255", u"66", u" 66", u"66 ", u"66\n", u"\r\n66", u"+66",
        u"6.5", u"&H42", u"x", u""};
    const std::vector<std::u16string_view> equations = {u"%CHARCODE%-1", u"(%CHARCODE% Xor 7)+1",
        u"%CHARCODE% Mod 300", u"1 \\ (%CHARCODE% - 72) + 65", u"%CHARCODE% * 20",
        u"%CHARCODE% + Int(Rnd)", u"%CHARCODE% + %INDEX% Mod 2"};
    std::mt19937 random(24);
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        const size_t elements = 1 + random() % 200;
        for (size_t i = 0; i < elements; ++i) {
            // Mostly a few short values, so most elements repeat one already evaluated.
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
        const decoder::DecodeOutcome bulk =
            decoder::Decoding::run(request, text, script::defaultEngineFactory());

        auto engine = decoder::createEngine(script::defaultEngineFactory());
        ASSERT_TRUE(engine.ok());
        Decoder one(decoder::upperCase(equation), std::move(engine).value(), u'.',
            EvaluationPath::Substitution);
        one.setCodeRange(range);
        decoder::Splitter splitter(text, u",");
        std::u16string_view element;
        std::u16string want;
        uint64_t index = 0, skipped = 0, empty = 0;
        while (splitter.next(element)) {
            const decoder::ElementOutcome outcome = one.handle(element, index++);
            if (outcome.status == ElementStatus::Appended) {
                want.push_back(outcome.character);
                if (outcome.low != 0)
                    want.push_back(outcome.low);
            } else {
                ++(outcome.status == ElementStatus::Empty ? empty : skipped);
            }
        }
        const std::string context = "round " + std::to_string(round);
        ASSERT_EQ(bulk.text, want) << context;
        EXPECT_EQ(bulk.summary.elements, index) << context;
        EXPECT_EQ(bulk.summary.skipped, skipped) << context;
        EXPECT_EQ(bulk.summary.empty, empty) << context;
    }
}

} // namespace
