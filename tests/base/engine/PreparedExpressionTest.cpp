// An equation prepared once with a slot answers exactly as the element's text substituted does.
#include "tests/base/engine/EvalHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using script::test::describe;

struct SlotRow {
    const char* name;
    std::u16string_view equation; // '@' is the slot
    std::u16string_view element;
    bool bound; // whether the slot is bound rather than the text substituted
    const char* want;
};

std::vector<std::u16string_view> piecesOf(std::u16string_view equation)
{
    std::vector<std::u16string_view> pieces;
    size_t start = 0;
    for (size_t at = equation.find(u'@'); at != std::u16string_view::npos;
         at = equation.find(u'@', start)) {
        pieces.push_back(equation.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(equation.substr(start));
    return pieces;
}

std::u16string substitute(std::u16string_view equation, std::u16string_view element)
{
    std::u16string text;
    for (char16_t c : equation)
        if (c == u'@')
            text.append(element);
        else
            text.push_back(c);
    return text;
}

// The literal rules, the literal's subtype, and the shapes that must stay with substitution.
const SlotRow kRows[] = {
    {"a literal converts the text it is compared with", u"\"abc\" = @", u"5", true, "Error 13"},
    {"an expression's number is less than any text", u"\"abc\" = (@ + 0)", u"5", true,
        "Boolean False"},
    {"a negated slot is an expression", u"\"abc\" = -@", u"5", true, "Boolean False"},
    {"a literal on the left converts too", u"@ < \"abc\"", u"5", true, "Error 13"},
    {"a signed element is an expression", u"\"abc\" = @", u"-5", false, "Boolean False"},
    {"a plus sign too", u"\"5\" = @", u"+5", false, "Boolean True"},
    {"blanks and tabs around the literal", u"@ - 1", u" 105\t", true, "Integer 104"},
    {"16 bits make an Integer", u"TypeName(@)", u"32767", true, "String \"Integer\""},
    {"then a Long", u"TypeName(@)", u"32768", true, "String \"Long\""},
    {"then a Double", u"TypeName(@)", u"2147483648", true, "String \"Double\""},
    {"more digits than 18", u"TypeName(@)", u"1234567890123456789012", true, "String \"Double\""},
    {"leading zeros", u"TypeName(@)", u"007", true, "String \"Integer\""},
    {"a fraction", u"@ * 2", u"0.25", true, "Double 0.5"},
    {"a fraction without a whole part", u"@ * 2", u".25", true, "Double 0.5"},
    {"a trailing point is substituted", u"TypeName(@)", u"5.", false, "String \"Double\""},
    {"an exponent is substituted", u"@ + 0", u"1e3", false, "Double 1000"},
    {"a hexadecimal element is substituted", u"@ + 0", u"&HFFFF", false, "Integer -1"},
    {"a line break inside an element still fails", u"@ + 0", u"7\n2", false, "Error 1025"},
    {"two slots take one value", u"@ * @", u"300", true, "Long 90000"},
    {"Mod of small integers", u"@ Mod 7", u"72", true, "Integer 2"},
    {"division by zero through a slot", u"1 \\ (@ - 72)", u"72", true, "Error 11"},
    {"a digit after joins", u"@0", u"7", false, "Integer 70"},
    {"a point after joins", u"@.5", u"7", false, "Double 7.5"},
    {"an exponent after joins", u"@E1", u"7", false, "Double 70"},
    {"&H before joins", u"&H@", u"10", false, "Integer 16"},
    {"a letter before joins", u"X@", u"1", false, "Empty"},
    {"two slots side by side join", u"@@", u"1", false, "Integer 11"},
    {"inside a text", u"\"@\" & @", u"7", false, "String \"77\""},
    {"inside a date literal", u"Day(#1/@/2000#)", u"2", false, "Integer 2"},
    {"after a comment", u"@ ' @", u"7", false, "Integer 7"},
    {"an equation that does not compile", u"@ +", u"7", false, "Error 1002"},
};

TEST(PreparedExpression, AnswersAsTheSubstitutedTextDoes)
{
    auto substituting = script::test::makeEngine();
    auto binding = script::test::makeEngine();
    for (const SlotRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::u16string text = substitute(row.equation, row.element);
        const std::string want = describe(substituting->eval(text).result);
        EXPECT_EQ(want, row.want);
        const auto prepared = binding->prepare(piecesOf(row.equation));
        const auto literal = script::plainNumericLiteral(row.element);
        ASSERT_EQ(prepared && literal, row.bound);
        if (row.bound) {
            EXPECT_EQ(describe(binding->evalPrepared(*prepared, *literal).result), want);
        }
    }
}

TEST(PreparedExpression, KeepsTheRndSequenceAndItsSeedsAcrossBothPaths)
{
    auto engine = script::test::makeEngine();
    const auto prepared = engine->prepare(piecesOf(u"Rnd(@) + 0"));
    ASSERT_TRUE(prepared);
    const auto one = *script::plainNumericLiteral(u"1");
    EXPECT_EQ(describe(engine->evalPrepared(*prepared, one).result), "Single 0.7055475");
    EXPECT_EQ(describe(engine->eval(u"Rnd(1)").result), "Single 0.533424");
    EXPECT_EQ(describe(engine->evalPrepared(*prepared, *script::plainNumericLiteral(u"0")).result),
        "Single 0.533424");
    const script::EvalOutcome seeded =
        engine->eval(u"Rnd(-1)"); // a negative number is an expression: substituted
    EXPECT_FALSE(seeded.deterministic);
    EXPECT_EQ(describe(seeded.result), "Single 0.22400701");
    EXPECT_FALSE(engine->evalPrepared(*prepared, one).deterministic);
}

// Many literals in one call: each what evalPrepared gives, up to the first run that fails, which
// is left to evalPrepared with the engine (and its Rnd sequence) as if it had not been tried.
TEST(PreparedExpression, RunsLiteralsInBulkUpToTheFirstFailure)
{
    struct Row {
        std::u16string_view equation;
        std::vector<std::u16string_view> elements;
        size_t done; // how many the bulk run takes
    };
    const std::vector<std::u16string_view> wide = {
        u"0", u"7", u"255", u"32767", u"32768", u"99999", u"123456789", u"999999999"};
    const Row rows[] = {
        {u"@ Mod 256", wide, wide.size()},
        {u"@ - 1 + Int(Rnd)", wide, wide.size()},
        {u"Fix(-@ / 3) + Int(@ / 7) - Abs(-@)", wide, wide.size()},
        {u"@ * @ + 32767 \\ (@ + 1)", wide, wide.size()},
        {u"(@ Xor 7) + 1 And 255", wide, wide.size()},
        {u"Rnd * 10 + CInt(@)", wide, 4},        // 32768 overflows an Integer
        {u"Int(Rnd) + 1 \\ (@ - 255)", wide, 2}, // Rnd runs before the division fails
        {u"@ + Rnd(-@)", wide, wide.size()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.equation.begin(), row.equation.end()));
        auto bulk = script::test::makeEngine();
        auto single = script::test::makeEngine();
        const auto bulkPrepared = bulk->prepare(piecesOf(row.equation));
        const auto singlePrepared = single->prepare(piecesOf(row.equation));
        ASSERT_TRUE(bulkPrepared && singlePrepared);
        std::vector<script::Value> literals;
        for (std::u16string_view element : row.elements)
            literals.push_back(*script::plainNumericLiteral(element));
        std::vector<script::Value> results(literals.size());
        bool deterministic = true;
        const size_t done =
            bulk->evalPreparedEach(*bulkPrepared, literals, results.data(), deterministic);
        ASSERT_EQ(done, row.done);
        bool allDeterministic = true;
        for (size_t i = 0; i < literals.size(); ++i) {
            const script::EvalOutcome want = single->evalPrepared(*singlePrepared, literals[i]);
            if (i < done) {
                EXPECT_EQ(describe(results[i]), describe(want.result)) << i;
                allDeterministic = allDeterministic && want.deterministic;
            } else {
                EXPECT_EQ(describe(bulk->evalPrepared(*bulkPrepared, literals[i]).result),
                    describe(want.result))
                    << i;
            }
        }
        EXPECT_EQ(deterministic, allDeterministic);
        EXPECT_EQ(describe(bulk->eval(u"Rnd(0)").result), describe(single->eval(u"Rnd(0)").result));
    }
}

} // namespace
