// The engine's interface: language choice, instance reuse, settings, determinism and limits.
#include "tests/base/engine/EvalHarness.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using script::test::describe;
using script::test::makeEngine;

namespace {

// Exercises the engine as its callers use it: choose a language, evaluate text after text on one
// instance, and read a result, an error or the deterministic flag. The helpers here build
// expressions too long or too deep to write out, and the tests compare rendered answers such as
// "Integer 72" or "Error 14". Later tests push the limits on nesting, length and work, and stop
// evaluations through a shared flag, in the last case from a second thread.
std::u16string repeated(std::u16string_view piece, int times)
{
    std::u16string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Eval("Eval(""...1..."")") nested `levels` deep, with the quotes doubled at each level.
std::u16string nestedEval(int levels)
{
    // Starts from the innermost expression and wraps outward. Quotes more than double with each
    // level: 2, then 6, then 14, and 8190 at the twelve levels used below, so the text grows
    // exponentially with the argument.
    std::u16string text = u"1";
    for (int i = 0; i < levels; ++i) {
        std::u16string quoted;
        for (char16_t c : text) {
            quoted.push_back(c);
            if (c == u'"')
                quoted.push_back(c);
        }
        text = u"Eval(\"" + quoted + u"\")";
    }
    return text;
}

} // namespace

TEST(Engine, AcceptsOnlyVBScriptInAnyCase)
{
    auto engine = std::move(script::defaultEngineFactory()()).value();
    EXPECT_FALSE(engine->eval(u"1").result.ok()) << "evaluates before a language is set";
    EXPECT_TRUE(engine->setLanguage(u"JScript").has_value());
    EXPECT_TRUE(engine->setLanguage(u"").has_value());
    EXPECT_FALSE(engine->setLanguage(u"vbSCRIPT").has_value());
    EXPECT_EQ(describe(engine->eval(u"73-1").result), "Integer 72");
}

TEST(Engine, EachKindOfErrorCarriesItsSourceAndDescription)
{
    using script::test::narrow;
    struct Want {
        int32_t number;
        const char* source;
        const char* description;
    };
    auto check = [](const char* name, const script::Error& e, const Want& want) {
        EXPECT_EQ(e.number, want.number) << name;
        EXPECT_EQ(narrow(e.source), want.source) << name;
        EXPECT_EQ(narrow(e.description), want.description) << name;
    };
    auto fresh = std::move(script::defaultEngineFactory()()).value();
    check("before a language is set", fresh->eval(u"1").result.error(),
        {-2147467259, "ScriptControl",
            "The operation could not be completed because the script engine has not been "
            "initialized to a valid language."});
    check("unknown language", *fresh->setLanguage(u"JScript"),
        {380, "ScriptControl", "Invalid property value"});

    auto engine = makeEngine();
    const struct {
        const char* name;
        std::u16string_view expression;
        Want want;
    } rows[] = {
        {"runtime", u"1 / 0", {11, "Microsoft VBScript runtime error", "Division by zero"}},
        {"runtime, naming the culprit", u"x(1)",
            {13, "Microsoft VBScript runtime error", "Type mismatch: 'x'"}},
        {"from a built-in", u"Mid(\"a\", 0)",
            {5, "Microsoft VBScript runtime error", "Invalid procedure call or argument"}},
        {"compilation", u"(1", {1006, "Microsoft VBScript compilation error", "Expected ')'"}},
        {"compilation inside Eval", u"Eval(\"1 +\")",
            {1002, "Microsoft VBScript compilation error", "Syntax error"}},
    };
    for (const auto& row : rows) {
        auto r = engine->eval(row.expression).result;
        ASSERT_FALSE(r.ok()) << row.name;
        check(row.name, r.error(), row.want);
    }
}

TEST(Engine, ReusedInstanceAnswersEachTextAfresh)
{
    auto engine = makeEngine();
    const std::pair<std::u16string_view, const char*> sequence[] = {
        {u"73-1", "Integer 72"},
        {u"73-1", "Integer 72"},
        {u"106-1", "Integer 105"},
        {u"1/0", "Error 11"},
        {u"1/0", "Error 11"},
        {u"1 +", "Error 1002"},
        {u"1 +", "Error 1002"},
        {u"73-1", "Integer 72"},
        {u"\"a\" & 1", "String \"a1\""},
        {u"\"a\" & 1", "String \"a1\""},
    };
    for (const auto& [text, want] : sequence)
        EXPECT_EQ(describe(engine->eval(text).result), want) << script::test::narrow(text);
}

TEST(Engine, DecimalSeparatorSettingGovernsTextsNotLiterals)
{
    script::EngineSettings comma;
    comma.decimalSeparator = u',';
    const script::test::EvalRow rows[] = {
        {"literal keeps the point", u"1.5 * 2", "Double 3"},
        {"text read with the comma", u"CDbl(\"1,5\") * 2", "Double 3"},
        {"text rendered with the comma", u"CStr(1.5)", "String \"1,5\""},
        {"text arithmetic with the comma", u"\"0,5\" + 1", "Double 1.5"},
    };
    script::test::checkEvaluations(rows, comma);
}

TEST(Engine, ReportsNondeterministicEvaluations)
{
    auto engine = makeEngine();
    EXPECT_TRUE(engine->eval(u"72 Xor 7").deterministic);
    EXPECT_FALSE(engine->eval(u"Now").deterministic);
    // The inner evaluation's flag has to reach the outer one, although the comparison itself is
    // deterministic.
    EXPECT_FALSE(engine->eval(u"Eval(\"Now\") > 0").deterministic);
    EXPECT_TRUE(engine->eval(u"1 + 1").deterministic) << "the flag is reset for each evaluation";
    EXPECT_FALSE(engine->eval(u"Timer - Timer + 1 / 0").deterministic) << "also when it fails";
}

std::u16string nested(
    std::u16string_view open, std::u16string_view inner, int times, std::u16string_view close)
{
    // Wrapping in Len makes the answer a short number rather than millions of characters. Two
    // rounds of Mid over Space(8) give Len(Mid(Mid(Space(8), 2), 2)).
    return u"Len(" + repeated(open, times) + std::u16string(inner) + repeated(close, times) + u")";
}

TEST(Engine, BoundsNestingLengthAndWork)
{
    auto engine = makeEngine();
    struct Row {
        const char* name;
        std::u16string text;
        const char* want;
        bool outOfWork = false; // the error says the work budget ran out, not a limit of the value
    };
    const Row rows[] = {
        {"a thousand parentheses", repeated(u"(", 1000) + u"1" + repeated(u")", 1000), "Error 28"},
        {"a thousand negations", repeated(u"-", 1000) + u"1", "Error 28"},
        {"a thousand Nots", repeated(u"Not ", 1000) + u"1", "Error 28"},
        {"a thousand nested calls", repeated(u"CInt(", 1000) + u"1" + repeated(u")", 1000),
            "Error 28"},
        {"moderate nesting is fine", repeated(u"(", 100) + u"1" + repeated(u")", 100), "Integer 1"},
        {"a long flat sum is fine", u"0" + repeated(u"+1", 100000), "Long 100000"},
        {"a million terms are too many", u"0" + repeated(u"+1", 600000), "Error 7"},
        {"so is a built text of a million terms",
            u"Eval(\"0\" & Replace(Space(600000), \" \", \"+1\"))", "Error 7"},
        {"Eval nesting itself ends", nestedEval(12), "Error 28"},
        {"a few nested Evals work", nestedEval(3), "Integer 1"},
        {"huge String", u"String(2000000000, \"A\")", "Error 14"},
        {"huge Space", u"Len(Space(100000000))", "Error 14"},
        // Work that builds nothing new is charged too: each call for the texts it reads.
        {"case mapping a large text again and again",
            nested(u"UCase(", u"Space(4000000)", 60, u")"), "Error 14", true},
        {"text-compare Replace again and again",
            nested(u"Replace(", u"Space(8000000)", 30, u", \"a\", \"b\", 1, -1, 1)"), "Error 14",
            true},
        {"StrReverse again and again", nested(u"StrReverse(", u"Space(8000000)", 60, u")"),
            "Error 14", true},
        {"Mid again and again", nested(u"Mid(", u"Space(8000000)", 80, u", 2)"), "Error 14", true},
        {"searching many large texts", u"0" + repeated(u"+InStr(1, Space(4000000), \"a\", 1)", 35),
            "Error 14", true},
        {"comparing many large texts", u"0" + repeated(u"+(Space(4000000) = Space(4000000))", 25),
            "Error 14", true},
        {"a large text through a few functions is fine", u"Len(UCase(StrReverse(Space(10000000))))",
            "Long 10000000"},
    };
    for (const auto& r : rows) {
        const script::EvalOutcome outcome = engine->eval(r.text);
        EXPECT_EQ(describe(outcome.result), r.want) << r.name;
        EXPECT_EQ(outcome.outOfWork, r.outOfWork) << r.name;
    }
    // The budget belongs to one evaluation: the next one may build large texts again.
    EXPECT_EQ(
        describe(engine->eval(u"Len(String(1000000, \"A\") & String(1000000, \"B\"))").result),
        "Long 2000000");
}

TEST(Engine, ACancelFlagStopsEvaluations)
{
    auto engine = makeEngine();
    std::atomic<bool> cancel{false};
    engine->setCancelFlag(&cancel);
    EXPECT_EQ(describe(engine->eval(u"Len(Space(10))").result), "Long 10");
    cancel = true;
    EXPECT_EQ(describe(engine->eval(u"Len(Space(10))").result), "Error 14");
    EXPECT_FALSE(engine->eval(u"Len(Space(10))").outOfWork) << "a cancel is no spent budget";
    EXPECT_EQ(describe(engine->eval(u"Eval(\"1\")").result), "Error 14");
    cancel = false;
    EXPECT_EQ(describe(engine->eval(u"Len(Space(10))").result), "Long 10");
}

// Another thread's cancel ends even one long built-in call: a text-compare search through 20
// million characters, a good part of a second of work undisturbed.
TEST(Engine, ACancelEndsOneLongBuiltinCall)
{
    using Clock = std::chrono::steady_clock;
    auto engine = makeEngine();
    std::atomic<bool> cancel{false};
    engine->setCancelFlag(&cancel);
    const std::u16string slow = u"InStr(1, Space(20000000), \"a\", 1)";
    const Clock::time_point started = Clock::now();
    ASSERT_EQ(describe(engine->eval(slow).result), "Long 0");
    const Clock::duration undisturbed = Clock::now() - started;

    // The cancel comes a quarter of the way through; should a loaded machine run this thread
    // only after the evaluation has ended, it tries again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        cancel = false;
        std::string outcome;
        Clock::time_point ended;
        std::thread evaluator([&] {
            outcome = describe(engine->eval(slow).result);
            ended = Clock::now();
        });
        std::this_thread::sleep_for(undisturbed / 4);
        const Clock::time_point set = Clock::now();
        cancel = true;
        evaluator.join();
        if (outcome == "Long 0" && ended < set)
            continue;
        EXPECT_EQ(outcome, "Error 14");
        EXPECT_LT(ended - set, undisturbed / 2) << "the call ran on after the cancel";
        return;
    }
    FAIL() << "the evaluation always ended before the cancel";
}
