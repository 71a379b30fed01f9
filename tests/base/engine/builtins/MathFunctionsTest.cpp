// The math built-ins: values, result subtypes and argument errors.
#include "tests/base/engine/EvalHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace script::test {
namespace {

// Expected texts name the subtype as well as the value. Abs widens only when the positive value
// does not fit: 32768 is one above the largest Integer, and 2147483648 one above the largest Long.
// Currency counts ten-thousandths, so -15000 is -1.5, which Int takes to -2 and Fix to -1. The
// lowest Currency, -922337203685477.5808, cannot be rounded down within its range and gives error
// 6. Null passes through Abs, Int and Fix, but Sgn refuses it with error 94.
const std::vector<CallRow> kSubtypeKeepingRows = {
    {"Abs keeps an Integer", u"Abs", {integer(-5)}, "Integer 5"},
    {"Abs of the smallest Integer widens to Long", u"Abs", {integer(-32768)}, "Long 32768"},
    {"Abs of the smallest Long widens to Double", u"Abs", {lng(INT32_MIN)}, "Double 2147483648"},
    {"Abs keeps a Currency", u"Abs", {cur(-12345)}, "Currency 1.2345"},
    {"Abs keeps a Single", u"Abs", {sng(-1.5f)}, "Single 1.5"},
    {"Abs keeps a Date", u"Abs", {date(-2.5)}, "Date 1900-01-01 12:00:00"},
    {"Abs reads a text as a Double", u"Abs", {str(u" -2.5 ")}, "Double 2.5"},
    {"Abs counts True as Integer -1", u"Abs", {boolean(true)}, "Integer 1"},
    {"Abs of Empty is Integer 0", u"Abs", {empty()}, "Integer 0"},
    {"Abs of Null is Null", u"Abs", {null()}, "Null"},
    {"Abs of a word is a type mismatch", u"Abs", {str(u"x")}, "Error 13"},

    {"Int rounds a Double down", u"Int", {dbl(-2.5)}, "Double -3"},
    {"Fix cuts a Double toward zero", u"Fix", {dbl(-2.5)}, "Double -2"},
    {"Fix leaves no negative zero", u"Fix", {dbl(-0.5)}, "Double 0"},
    {"Int keeps a Single", u"Int", {sng(2.75f)}, "Single 2"},
    {"Int keeps a Date", u"Int", {date(45000.75)}, "Date 2023-03-15"},
    {"Int rounds a Currency down", u"Int", {cur(-15000)}, "Currency -2"},
    {"Fix cuts a Currency toward zero", u"Fix", {cur(-15000)}, "Currency -1"},
    {"Int keeps an Integer", u"Int", {integer(7)}, "Integer 7"},
    {"Int of a Boolean is an Integer", u"Int", {boolean(true)}, "Integer -1"},
    {"Fix reads a text as a Double", u"Fix", {str(u"-3.9")}, "Double -3"},
    {"Int of Null is Null", u"Int", {null()}, "Null"},
    {"Int of the lowest Currency overflows", u"Int", {cur(INT64_MIN)}, "Error 6"},

    {"Sgn of a negative Double", u"Sgn", {dbl(-2.5)}, "Integer -1"},
    {"Sgn of zero", u"Sgn", {lng(0)}, "Integer 0"},
    {"Sgn of a numeric text", u"Sgn", {str(u"7")}, "Integer 1"},
    {"Sgn of Null is an error", u"Sgn", {null()}, "Error 94"},
};

TEST(MathFunctions, AbsIntFixSgnKeepOrNameTheSubtype)
{
    checkCalls(mathBuiltins(), kSubtypeKeepingRows);
}

// A half goes to the even neighbour at the digit kept: 2.5 gives 2, 3.5 gives 4, and the Currency
// 1.2345 at three digits gives 1.234. The value 0.125 is exact in binary, so it is a true half and
// becomes 0.12. Serial 10.5 rounds to day 10, January 9, 1900. The digits are checked even where
// they change nothing, so True with -1 digits is still error 5.
const std::vector<CallRow> kRoundRows = {
    {"halves go to the even neighbour", u"Round", {dbl(2.5)}, "Double 2"},
    {"an odd half goes up", u"Round", {dbl(3.5)}, "Double 4"},
    {"negative halves go to even too", u"Round", {dbl(-2.5)}, "Double -2"},
    {"no negative zero", u"Round", {dbl(-0.4)}, "Double 0"},
    {"a half at the last digit kept", u"Round", {dbl(0.125), integer(2)}, "Double 0.12"},
    {"more digits than the number has", u"Round", {dbl(1.5), integer(400)}, "Double 1.5"},
    {"an Integer stays", u"Round", {integer(7), integer(2)}, "Integer 7"},
    {"a Single stays a Single", u"Round", {sng(2.5f)}, "Single 2"},
    {"a Currency rounds on its units", u"Round", {cur(25000)}, "Currency 2"},
    {"a Currency half to even at a digit", u"Round", {cur(12345), integer(3)}, "Currency 1.234"},
    {"a Date stays a Date", u"Round", {date(10.5)}, "Date 1900-01-09"},
    {"a text becomes a Double", u"Round", {str(u"2.5")}, "Double 2"},
    {"Empty is Integer 0", u"Round", {empty()}, "Integer 0"},
    {"Null is Null", u"Round", {null()}, "Null"},
    {"a Boolean stays a Boolean", u"Round", {boolean(true)}, "Boolean True"},
    {"a Boolean with digits", u"Round", {boolean(false), integer(2)}, "Boolean False"},
    {"a Boolean's digits are still checked", u"Round", {boolean(true), integer(-1)}, "Error 5"},
    {"negative digits are refused", u"Round", {dbl(1.5), integer(-1)}, "Error 5"},
    {"Null digits are refused", u"Round", {dbl(1.5), null()}, "Error 94"},
};

TEST(MathFunctions, RoundIsHalfToEvenAndKeepsTheSubtype) { checkCalls(mathBuiltins(), kRoundRows); }

// The subtype decides the width of a negative number: Integer and Boolean show 16 bits, Long and
// Double 32. The Integer -1 is FFFF and the Double -1 is FFFFFFFF. In octal, 16 bits are one digit
// of 1 and five of 7, and 32 bits are a 3 followed by ten 7s. Fractions are rounded half to even
// before the conversion, and 4294967296, which is 2 to the power 32, is error 6.
const std::vector<CallRow> kRadixRows = {
    {"Hex of a small Integer", u"Hex", {integer(255)}, "String \"FF\""},
    {"Hex of a negative Integer is 16 bits", u"Hex", {integer(-1)}, "String \"FFFF\""},
    {"Hex of True is 16 bits", u"Hex", {boolean(true)}, "String \"FFFF\""},
    {"Hex of a negative Long is 32 bits", u"Hex", {lng(-32768)}, "String \"FFFF8000\""},
    {"Hex of a negative Double is 32 bits", u"Hex", {dbl(-1)}, "String \"FFFFFFFF\""},
    {"Hex rounds half to even", u"Hex", {dbl(2.5)}, "String \"2\""},
    {"Hex of a Byte", u"Hex", {byteValue(171)}, "String \"AB\""},
    {"Hex of Empty is zero", u"Hex", {empty()}, "String \"0\""},
    {"Hex of Null is Null", u"Hex", {null()}, "Null"},
    {"Hex beyond a Long overflows", u"Hex", {dbl(4294967296.0)}, "Error 6"},
    {"Hex of a word is a type mismatch", u"Hex", {str(u"x")}, "Error 13"},
    {"Oct of an Integer", u"Oct", {integer(8)}, "String \"10\""},
    {"Oct of a negative Integer is 16 bits", u"Oct", {integer(-1)}, "String \"177777\""},
    {"Oct of a negative Long is 32 bits", u"Oct", {lng(-1)}, "String \"37777777777\""},
};

TEST(MathFunctions, HexAndOctShowTwosComplementBySubtype)
{
    checkCalls(mathBuiltins(), kRadixRows);
}

// Arguments of any numeric kind give a Double. Arguments outside the domain, such as Log of 0, are
// error 5, while a result too large for a Double, such as Exp of 1000, is error 6. Null is an
// error here and does not pass through as it does in Abs.
const std::vector<CallRow> kRealRows = {
    {"Sqr of an Integer", u"Sqr", {integer(16)}, "Double 4"},
    {"Sqr of a negative number", u"Sqr", {integer(-1)}, "Error 5"},
    {"Log of one", u"Log", {integer(1)}, "Double 0"},
    {"Log of zero", u"Log", {integer(0)}, "Error 5"},
    {"Exp of zero", u"Exp", {integer(0)}, "Double 1"},
    {"Exp beyond a Double overflows", u"Exp", {integer(1000)}, "Error 6"},
    {"Atn of a numeric text", u"Atn", {str(u"0")}, "Double 0"},
    {"Cos of Empty", u"Cos", {empty()}, "Double 1"},
    {"Sin of Null is an error", u"Sin", {null()}, "Error 94"},
    {"Tan of a word is a type mismatch", u"Tan", {str(u"x")}, "Error 13"},
};

TEST(MathFunctions, RealFunctionsGiveDoublesAndRefuseTheirDomainsEdges)
{
    checkCalls(mathBuiltins(), kRealRows);
    TestContext ctx;
    auto atn = call(ctx, mathBuiltins(), u"Atn", {integer(1)});
    ASSERT_TRUE(atn.ok());
    // The arctangent of 1 is a quarter of pi. It is compared as a number, with the few units in
    // the last place that EXPECT_DOUBLE_EQ allows, and not through describe's shortened text.
    EXPECT_DOUBLE_EQ(atn.value().asDouble() * 4, M_PI);
}

TEST(MathFunctions, RndFollowsTheLanguagesSequenceAndSeeds)
{
    // One context serves all the calls because the generator's state must carry over between them.
    // The order of the checks is therefore part of the test: a call added or moved changes the
    // numbers after it.
    TestContext ctx;
    auto rnd = [&](const std::vector<Value>& args) {
        return describe(call(ctx, mathBuiltins(), u"Rnd", args));
    };
    EXPECT_EQ(rnd({}), "Single 0.7055475") << "the first number of a fresh generator";
    // The harness context records that a random number was drawn, the flag the Format tests
    // require to stay clear.
    EXPECT_TRUE(ctx.nondeterministic());
    EXPECT_EQ(rnd({integer(0)}), "Single 0.7055475") << "zero repeats the last number";
    EXPECT_EQ(rnd({integer(1)}), "Single 0.533424") << "a positive argument moves on";
    EXPECT_EQ(rnd({integer(-1)}), "Single 0.22400701") << "a negative argument seeds";
    EXPECT_EQ(rnd({integer(-1)}), "Single 0.22400701") << "and seeds the same way again";
    // The number after a reseed is kept, then the generator is seeded the same way again. The
    // omitted argument must give that same number, which shows that it acts like an empty argument
    // list and not like 0 or a seed.
    const std::string afterSeed = rnd({});
    rnd({integer(-1)});
    EXPECT_EQ(rnd({missing()}), afterSeed) << "an omitted argument moves on";
    EXPECT_EQ(rnd({null()}), "Error 94");
}

// Here the subtypes come from conversions and literals in the source. Hex(-1) giving FFFF shows
// that a small literal is an Integer even after the minus sign. The trailing & makes &HFFFF& the
// Long 65535, which also shows as FFFF.
const std::vector<EvalRow> kThroughEngineRows = {
    {"Abs of the smallest Integer", u"Abs(CInt(-32768))", "Long 32768"},
    {"Hex of an Integer literal", u"Hex(-1)", "String \"FFFF\""},
    {"Hex of a Long", u"Hex(CLng(-1))", "String \"FFFFFFFF\""},
    {"Hex of a Long hexadecimal literal", u"Hex(&HFFFF&)", "String \"FFFF\""},
    {"Int of a Currency", u"Int(CCur(-1.5))", "Currency -2"},
    {"Round with digits", u"Round(1.25, 1)", "Double 1.2"},
};

TEST(MathFunctions, ThroughTheEngine) { checkEvaluations(kThroughEngineRows); }

// The evaluator runs Int and Fix of a number itself: it must give what their bodies give.
TEST(MathFunctions, IntAndFixInTheEvaluatorAgreeWithTheirBodies)
{
    struct Operand {
        std::u16string_view expression; // the value as an expression
        Value value;
    };
    // The values cover each numeric subtype the expressions can name here and the spots where a
    // shortcut could differ: negative fractions, where Int and Fix part; -0.5 and -0.25, which Fix
    // must not turn into a negative zero; 1E+20 and 1E+300, which no 64-bit integer holds; and
    // -4503599627370497, just beyond 2 to the power 52, where a Double has no fraction left.
    const Operand operands[] = {
        {u"CInt(-7)", integer(-7)},
        {u"CLng(-100000)", lng(-100000)},
        {u"CByte(200)", byteValue(200)},
        {u"CSng(-2.5)", sng(-2.5f)},
        {u"CSng(2.75)", sng(2.75f)},
        {u"CSng(-0.25)", sng(-0.25f)},
        {u"CSng(1E+20)", sng(1e20f)},
        {u"CDbl(-2.5)", dbl(-2.5)},
        {u"CDbl(-0.5)", dbl(-0.5)},
        {u"CDbl(123456.75)", dbl(123456.75)},
        {u"CDbl(-4503599627370497)", dbl(-4503599627370497.0)},
        {u"CDbl(1E+300)", dbl(1e300)},
    };
    auto engine = makeEngine();
    TestContext ctx;
    for (std::u16string_view function : {u"Int", u"Fix"}) {
        for (const Operand& operand : operands) {
            const std::u16string text =
                std::u16string(function) + u"(" + std::u16string(operand.expression) + u")";
            // No expected value is written down: the evaluator's answer is compared with the
            // built-in's own, subtype included. A change to either one alone shows up here, but
            // the same mistake in both would not.
            EXPECT_EQ(describe(engine->eval(text).result),
                describe(call(ctx, mathBuiltins(), function, {operand.value})))
                << std::string(text.begin(), text.end());
        }
    }
}

TEST(MathFunctions, RndKeepsItsSequenceAcrossEvaluationsOfOneEngine)
{
    auto engine = defaultEngineFactory()();
    ASSERT_TRUE(engine.ok());
    // An empty result means that the language was accepted. It has to be chosen before the first
    // eval.
    ASSERT_FALSE(engine.value()->setLanguage(u"VBScript").has_value());
    const EvalOutcome first = engine.value()->eval(u"Rnd");
    EXPECT_FALSE(first.deterministic);
    EXPECT_EQ(describe(first.result), "Single 0.7055475");
    // The second number of the sequence, not the first again: the generator belongs to the engine
    // and outlives a single evaluation.
    EXPECT_EQ(describe(engine.value()->eval(u"Rnd").result), "Single 0.533424");
    // Both calls seed with the same argument within one expression, so they must be equal whatever
    // was drawn before.
    EXPECT_EQ(describe(engine.value()->eval(u"Rnd(-1) = Rnd(-1)").result), "Boolean True");
}

} // namespace
} // namespace script::test
