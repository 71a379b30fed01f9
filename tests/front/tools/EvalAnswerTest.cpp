// tessolin-eval's parts: which arguments are options, and one escaped answer line per expression.
#include "front/tools/EvalAnswer.h"
#include "front/tools/EvalArguments.h"

#include "front/tools/Version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EvalArguments, OnlyHelpVersionAndDoubleDashAreOptions)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> expressions;
    };
    const Row rows[] = {
        {"none: read the input", {}, {}},
        {"a negative number", {"-5"}, {"-5"}},
        {"dashes that are not options", {"-h", "--he", "-", "--helpful"},
            {"-h", "--he", "-", "--helpful"}},
        {"after -- everything is an expression", {"--", "--help", "--", "--version"},
            {"--help", "--", "--version"}},
        {"-- alone reads the input", {"--"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto parsed = cli::parseEvalArguments(row.args);
        ASSERT_TRUE(std::holds_alternative<cli::EvalArguments>(parsed));
        EXPECT_EQ(std::get<cli::EvalArguments>(parsed).expressions, row.expressions);
    }

    struct Exit {
        std::vector<std::string> args;
        std::string out;
    };
    const Exit exits[] = {
        {{"--help"}, cli::evalHelp()},
        {{"1+1", "--version", "--help"}, std::string("tessolin-eval ") + cli::kVersion + "\n"},
    };
    for (const Exit& row : exits) {
        auto parsed = cli::parseEvalArguments(row.args);
        ASSERT_TRUE(std::holds_alternative<cli::ToolExit>(parsed));
        const cli::ToolExit& exit = std::get<cli::ToolExit>(parsed);
        EXPECT_EQ(exit.status, 0);
        EXPECT_EQ(exit.out, row.out);
        EXPECT_EQ(exit.err, "");
    }
}

TEST(EvalAnswer, EveryAnswerIsOneLine)
{
    auto made = script::defaultEngineFactory()();
    ASSERT_TRUE(made);
    script::Engine& engine = *made.value();
    ASSERT_FALSE(engine.setLanguage(u"VBScript"));
    const std::pair<std::u16string, std::string> rows[] = {
        {u"\"a\" & vbLf & \"b\"", "String\ta\\nb\n"},
        {u"vbCrLf & vbTab", "String\t\\r\\n\\t\n"},
        {u"\"C:\\dir\\\"", "String\tC:\\\\dir\\\\\n"},
        {u"Chr(0) & Chr(27) & Chr(127) & ChrW(&H9F)", "String\t\\x00\\x1B\\x7F\\x9F\n"},
        {u"ChrW(160) & ChrW(8364) & \"\"\"\"", "String\t\xC2\xA0\xE2\x82\xAC\"\n"},
        {u"\"\\n\"", "String\t\\\\n\n"},
        {u"-5", "Integer\t-5\n"},
        {u"Null", "Null\t\n"},
        {u"1/0", "Error\t11\tDivision by zero\n"},
        {u"CreateObject(\"a\" & vbLf & \"b\")",
            "Error\t429\tActiveX component can't create object: 'a\\nb'\n"},
    };
    for (const auto& [expression, line] : rows)
        EXPECT_EQ(cli::answerLine(engine.eval(expression)), line);
}

} // namespace
