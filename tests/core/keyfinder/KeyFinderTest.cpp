// Find the equation through the real decoder: every family's first equation, run by Decode,
// gives the text back exactly.
#include "core/keyfinder/KeyFinder.h"

#include "core/decoder/Decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using keyfinder::Equation;
using keyfinder::Family;

namespace {

constexpr std::string_view kText =
    "Set-Content -Path $env:TEMP\\a.ps1 -Value \"Write-Host 'hi'\"\r\n"
    "The next line is prose, as a licence would be.\n";

// The codes of `text` under `key`, with `,` between them and an empty element after `gap`.
std::u16string encodedText(std::string_view text, const Equation& key, size_t gap = 0)
{
    std::string out;
    int64_t index = 0;
    for (size_t p = 0; p < text.size(); ++p) {
        if (p > 0)
            out += ',';
        if (gap != 0 && p == gap) {
            out += ',';
            ++index;
        }
        out += std::to_string(keyfinder::encode(key, uint8_t(text[p]), index++));
    }
    return std::u16string(out.begin(), out.end());
}

std::u16string wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

TEST(FindEquations, FirstEquationDecodesEveryFamilyExactly)
{
    const Equation keys[] = {
        {},
        {Family::Shift, 1, 6000, {}},
        {Family::Shift, 1, -9, {}},
        {Family::Xor, 1, 255, {}},
        {Family::Xor, 1, 65535, {}},
        {Family::Affine, 5, 1000, {}},
        {Family::Affine, 4, -36, {}},
        {Family::PositionShift, 3, -20, {}},
        {Family::PositionXor, 1, 0, {}},
        {Family::RepeatingXor, 1, 0, {200, 1, 77}},
    };
    const script::EngineFactory engines = script::defaultEngineFactory();
    for (const Equation& key : keys) {
        for (const size_t gap : {size_t(0), size_t(40)}) {
            const std::u16string encoded = encodedText(kText, key, gap);
            SCOPED_TRACE(std::string(encoded.begin(), encoded.begin() + 40));
            const auto result = keyfinder::findEquations(encoded, u",", engines);
            ASSERT_FALSE(result.candidates.empty());
            decoder::DecodeRequest request;
            request.separator = u",";
            request.equation = result.candidates.front().equation.text();
            EXPECT_EQ(decoder::Decoding::run(request, encoded, engines).text, wide(kText));
        }
    }
}

TEST(FindEquations, NothingWithoutNumbersOrSeparator)
{
    const script::EngineFactory engines = script::defaultEngineFactory();
    EXPECT_TRUE(keyfinder::findEquations(u"72 105", u",", engines).candidates.empty());
    EXPECT_TRUE(keyfinder::findEquations(u"a,b,,c", u",", engines).candidates.empty());
}

TEST(FindEquations, ReportsAnEngineThatCannotBeHad)
{
    const script::EngineFactory none = [] {
        return script::Result<std::unique_ptr<script::Engine>>(
            script::Error{429, u"test", u"no engine"});
    };
    const auto result = keyfinder::findEquations(encodedText(kText, {}), u",", none);
    EXPECT_TRUE(result.candidates.empty());
    ASSERT_TRUE(result.engineError.has_value());
    EXPECT_EQ(result.engineError->number, 429);
}

TEST(FindEquations, PreviewStaysOnOneLine)
{
    EXPECT_EQ(keyfinder::previewOf("a\tb\\c\r\nd", 60), "a\\tb\\\\c\\r\\nd");
    EXPECT_EQ(keyfinder::previewOf(std::string(80, 'x')), std::string(60, 'x'));
    EXPECT_EQ(keyfinder::formatScore(-2.0004), "-2.000");
    EXPECT_EQ(keyfinder::formatScore(-0.25), "-0.250");
}

} // namespace
