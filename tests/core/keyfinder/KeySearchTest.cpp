// The key search on its own: one row per family, short and unreadable inputs, ranking rules.
#include "core/keyfinder/KeySearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using keyfinder::Element;
using keyfinder::Equation;
using keyfinder::Family;

namespace {

// Encodes known texts with known equations, hands the numbered codes to searchKeys and checks
// which inverse equations, texts and scores come back. Input is built with the finder's own
// encode, so a proposal is right when it undoes that function, whatever way the search took to it.
// Other tests change the elements by hand, draw them at random or pick codes that cannot become
// text. The options for count, verifier and progress are exercised on top of the same calls.
constexpr std::string_view kText = "The key finder reads the codes and proposes an equation.\n"
                                   "    if (count > 3) { return total / count; }\n";

// The number stored in the element is the one given to encode, which the families that use the
// position depend on. The cast to uint8_t keeps a byte above 127 from turning into a negative code
// where char is signed.
std::vector<Element> encoded(std::string_view text, const Equation& key, int64_t firstIndex = 0)
{
    std::vector<Element> elements;
    for (size_t p = 0; p < text.size(); ++p) {
        const int64_t i = firstIndex + int64_t(p);
        elements.push_back({i, keyfinder::encode(key, uint8_t(text[p]), i)});
    }
    return elements;
}

// Cuts each UTF-16 unit down to a char, so it suits only ASCII, which is all the expected
// equations contain.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

struct FamilyRow {
    const char* name;
    Equation key;
    const char* equation; // the inverse the finder must propose first
};

TEST(KeySearch, FindsEveryFamilyFirst)
{
    const FamilyRow rows[] = {
        {"plain codes", {}, "%CHARCODE%"},
        {"shift up", {Family::Shift, 1, 5000, {}}, "%CHARCODE% - 5000"},
        {"shift down to zero", {Family::Shift, 1, -9, {}}, "%CHARCODE% + 9"},
        {"xor byte", {Family::Xor, 1, 90, {}}, "%CHARCODE% Xor 90"},
        {"xor 16-bit", {Family::Xor, 1, 48879, {}}, "%CHARCODE% Xor 48879"},
        {"times", {Family::Affine, 7, 0, {}}, "%CHARCODE% \\ 7"},
        {"times plus", {Family::Affine, 3, 1000, {}}, "(%CHARCODE% - 1000) \\ 3"},
        {"times minus", {Family::Affine, 2, -17, {}}, "(%CHARCODE% + 17) \\ 2"},
        {"shift with the position", {Family::PositionShift, -3, 60, {}},
            "%CHARCODE% + 3 * %INDEX% - 60"},
        {"shift by the position alone", {Family::PositionShift, 1, -20, {}},
            "%CHARCODE% - %INDEX% + 20"},
        {"xor with the position", {Family::PositionXor, 1, 0, {}},
            "%CHARCODE% Xor (%INDEX% Mod 256)"},
        {"repeating key", {Family::RepeatingXor, 1, 0, {75, 0, 255, 13}},
            "%CHARCODE% Xor Array(75, 0, 255, 13)(%INDEX% Mod 4)"},
        {"repeating key that repeats itself", {Family::RepeatingXor, 1, 0, {9, 200, 9, 200}},
            "%CHARCODE% Xor Array(9, 200)(%INDEX% Mod 2)"},
        {"repeating key of one byte", {Family::RepeatingXor, 1, 0, {33, 33, 33}},
            "%CHARCODE% Xor 33"},
        {"added repeating key that wraps", {Family::RepeatingAdd, 1, 0, {200, 17, 90}},
            "(%CHARCODE% - Array(200, 17, 90)(%INDEX% Mod 3) + 256) Mod 256"},
        {"added repeating key without a wrap", {Family::RepeatingAdd, 0, 0, {3, 40}},
            "%CHARCODE% - Array(3, 40)(%INDEX% Mod 2)"},
        {"shift then xor", {Family::AddXor, 9, 77}, "(%CHARCODE% Xor 77) - 9"},
        {"xor then shift", {Family::XorAdd, 33, 100}, "(%CHARCODE% - 100) Xor 33"},
        {"rotation", {Family::Rotate, 3, 0}, "((%CHARCODE% \\ 8) Or ((%CHARCODE% * 32) Mod 256))"},
        {"rotation then xor", {Family::Rotate, 5, 99},
            "(((%CHARCODE% Xor 99) \\ 32) Or (((%CHARCODE% Xor 99) * 8) Mod 256))"},
    };
    for (const FamilyRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = keyfinder::searchKeys(encoded(kText, row.key));
        ASSERT_FALSE(result.candidates.empty());
        EXPECT_EQ(result.candidates.front().text, kText);
        EXPECT_EQ(narrow(result.candidates.front().equation.text()), row.equation);
        EXPECT_GT(result.candidates.front().score, keyfinder::kReadableScore);
    }
}

TEST(KeySearch, ShortTextAndSkippedElements)
{
    // Element numbers count the empty elements the decoder skips: a gap moves the key.
    std::vector<Element> elements = encoded("Hello, World! Hi", {Family::PositionShift, 2, 5, {}});
    // Makes it look as if two elements had been skipped after the fifth. Position 5 becomes 7, and
    // as the key adds 2 per position, the code has to rise by 2 * 2 = 4 to stand for the same
    // character.
    for (Element& e : elements) {
        if (e.index >= 5) {
            e.index += 2;
            e.code += 4;
        }
    }
    const auto result = keyfinder::searchKeys(elements);
    ASSERT_FALSE(result.candidates.empty());
    EXPECT_EQ(result.candidates.front().text, "Hello, World! Hi");
    EXPECT_EQ(narrow(result.candidates.front().equation.text()), "%CHARCODE% - 2 * %INDEX% - 5");
}

TEST(KeySearch, TwoByteKeysOnShortTexts)
{
    // Too short for the key search by columns: every 2-byte key is tried.
    const struct {
        std::string_view text;
        Equation key;
        const char* equation;
    } rows[] = {
        {"Invoke-Expression $payload", {Family::RepeatingXor, 1, 0, {90, 195}},
            "%CHARCODE% Xor Array(90, 195)(%INDEX% Mod 2)"},
        {"the quick brown fox jumps", {Family::RepeatingAdd, 1, 0, {250, 7}},
            "(%CHARCODE% - Array(250, 7)(%INDEX% Mod 2) + 256) Mod 256"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto result = keyfinder::searchKeys(encoded(row.text, row.key));
        ASSERT_FALSE(result.candidates.empty());
        EXPECT_EQ(result.candidates.front().text, row.text);
        EXPECT_EQ(narrow(result.candidates.front().equation.text()), row.equation);
    }
}

TEST(KeySearch, FewDistinctCharactersEndTheRepeatingKeySearch)
{
    // Whole-key moves once left a column on a byte its candidates lacked, and climbing from
    // there went round for ever.
    const std::string banner = std::string(39, '#') + "\n" + std::string(8, '#') +
        std::string(53, ' ') + std::string(9, '#');
    keyfinder::SearchOptions options;
    options.count = 5;
    const auto result = keyfinder::searchKeys(encoded(banner, {Family::Shift, 1, -2, {}}), options);
    ASSERT_FALSE(result.candidates.empty());
    // With only three distinct characters, several keys can give a plausible text, so the banner
    // needs to be among the five candidates but not first.
    EXPECT_TRUE(std::any_of(result.candidates.begin(), result.candidates.end(),
        [&](const keyfinder::Candidate& c) { return c.text == banner; }));
}

TEST(KeySearch, RandomCodesScoreBelowTheThreshold)
{
    std::mt19937 random(7);
    // The codes are printable ASCII as they stand, so there are candidates to list and only the
    // score can tell noise from text.
    std::uniform_int_distribution<int> code(32, 126);
    std::vector<Element> elements;
    for (int64_t i = 0; i < 300; ++i)
        elements.push_back({i, code(random)});
    const auto result = keyfinder::searchKeys(elements);
    ASSERT_FALSE(result.candidates.empty());
    EXPECT_LT(result.candidates.front().score, keyfinder::kReadableScore);
}

TEST(KeySearch, ListsDifferentTextsBestFirstAndOnlyPrintable)
{
    keyfinder::SearchOptions options;
    options.count = 8;
    const auto result = keyfinder::searchKeys(
        encoded("plain words and spaces leave room for many keys", {Family::Shift, 1, 3, {}}),
        options);
    ASSERT_EQ(result.candidates.size(), 8u);
    for (size_t c = 0; c < result.candidates.size(); ++c) {
        for (const char ch : result.candidates[c].text)
            EXPECT_TRUE(keyfinder::symbolOf(uint8_t(ch)) != keyfinder::kNotPrintable);
        // Compares each candidate with all those ahead of it: no text may occur twice, and scores
        // may tie but not rise.
        for (size_t d = 0; d < c; ++d) {
            EXPECT_NE(result.candidates[c].text, result.candidates[d].text);
            EXPECT_GE(result.candidates[d].score, result.candidates[c].score);
        }
    }
    // Codes no key of any family makes printable: nothing to propose.
    EXPECT_TRUE(keyfinder::searchKeys(std::vector<Element>{{0, 1}, {1, 300}, {2, 70000}})
                    .candidates.empty());
}

TEST(KeySearch, VerifierAndCancel)
{
    const std::vector<Element> elements = encoded(kText, {Family::Xor, 1, 7, {}});
    keyfinder::SearchOptions options;
    options.count = 2;
    std::vector<std::string> asked;
    options.verify = [&](const Equation& equation, std::string_view) {
        asked.push_back(narrow(equation.text()));
        return equation.family != Family::Xor;
    };
    const auto checked = keyfinder::searchKeys(elements, options);
    ASSERT_EQ(checked.candidates.size(), 2u);
    EXPECT_EQ(asked.front(), "%CHARCODE% Xor 7");
    for (const keyfinder::Candidate& c : checked.candidates)
        EXPECT_NE(c.equation.family, Family::Xor);

    options.verify = nullptr;
    size_t calls = 0;
    options.progress = [&](size_t, size_t) { return ++calls < 3; };
    const auto cancelled = keyfinder::searchKeys(elements, options);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.candidates.empty());
}

} // namespace
