// tessolin-eval from the outside: one answer line per expression, from arguments or from input.
#include "front/tools/EvalArguments.h"
#include "front/tools/Version.h"

#include "tests/core/decoder/DecimalSeparatorCases.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int exitCode;
    std::string output;
};

std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

ToolRun runTool(const std::vector<std::string>& args, const std::string* input = nullptr)
{
    const auto dir = std::filesystem::temp_directory_path();
    const auto in = dir / ("eval-tool-in-" + std::to_string(::getpid()));
    const auto out = dir / ("eval-tool-out-" + std::to_string(::getpid()));
    std::string cmd = shellQuote(TESSOLIN_EVAL);
    for (const auto& a : args)
        cmd += " " + shellQuote(a);
    if (input) {
        std::ofstream(in, std::ios::binary) << *input;
        cmd += " < " + shellQuote(in.string());
    } else {
        cmd += " < /dev/null";
    }
    cmd += " > " + shellQuote(out.string());
    int status = std::system(cmd.c_str());
    std::ifstream result(out, std::ios::binary);
    std::stringstream text;
    text << result.rdbuf();
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

} // namespace

TEST(EvalTool, AnswersEachArgument)
{
    const ToolRun r = runTool({"72 Xor 7", "720/10", "\"a\" + 2", "Empty", "Null",
        "Split(\"a,b\", \",\")", "Split(\"a,b\", \",\")(1)", "#1/2/2003#", "1 +", "CCur(1.5)",
        "True", "Nothing", "CreateObject(\"x\")"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output,
        "Integer\t79\n"
        "Double\t72\n"
        "Error\t13\tType mismatch\n"
        "Empty\t\n"
        "Null\t\n"
        "Variant()\t\n"
        "String\tb\n"
        "Date\t1/2/2003\n"
        "Error\t1002\tSyntax error\n"
        "Currency\t1.5\n"
        "Boolean\tTrue\n"
        "Nothing\t\n"
        "Error\t429\tActiveX component can't create object: 'x'\n");
}

TEST(EvalTool, ReadsOneExpressionPerInputLine)
{
    const std::string input = "73-1\r\n\n-3^2\nChrW(8364) & \"x\"\n\"unterminated\n1/0";
    const ToolRun r = runTool({}, &input);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output,
        "Integer\t72\n"
        "Empty\t\n"
        "Double\t9\n"
        "String\t\xE2\x82\xAC"
        "x\n"
        "Error\t1033\tUnterminated string constant\n"
        "Error\t11\tDivision by zero\n");
}

TEST(EvalTool, EmptyInputIsNoAnswerAndSuccess)
{
    const std::string input;
    const ToolRun r = runTool({}, &input);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
}

TEST(EvalTool, OptionsAndExpressionsThatLookLikeThem)
{
    EXPECT_EQ(runTool({"--help"}).output, cli::evalHelp());
    EXPECT_EQ(runTool({"--version"}).output, std::string("tessolin-eval ") + cli::kVersion + "\n");
    const ToolRun r = runTool({"-5", "--", "--help", "\"a\" & vbLf & \"b\""});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "Integer\t-5\nInteger\t0\nString\ta\\nb\n");
}

TEST(EvalTool, AValueWithALineBreakIsOneLineFromInputToo)
{
    const std::string input = "\"x\" & vbCrLf & \"y\"\n1+1\n";
    const ToolRun r = runTool({}, &input);
    EXPECT_EQ(r.output, "String\tx\\r\\ny\nInteger\t2\n");
}

// The same decimal separator as the window's equations: 65,5 is a number only with a decimal comma.
TEST(EvalTool, DecimalSeparatorFollowsTheEnvironment)
{
    const char* const names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    const auto put = [&](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    for (const decoder::testing::DecimalSeparatorCase& row :
        decoder::testing::kDecimalSeparatorCases) {
        SCOPED_TRACE(row.name);
        put("LC_ALL", row.lcAll);
        put("LC_NUMERIC", row.lcNumeric);
        put("LANG", row.lang);
        EXPECT_EQ(runTool({"CDbl(\"65,5\")"}).output,
            row.separator == u',' ? "Double\t65.5\n" : "Double\t655\n");
    }
    for (size_t i = 0; i < saved.size(); ++i)
        put(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

// An answer that cannot be written, or an input that cannot be read, is status 1 with a message,
// however the output is buffered.
TEST(EvalTool, FailingInputOrOutputIsStatusOne)
{
    struct Row {
        const char* name;
        std::string around; // the shell text around the program, {} standing for it
        int status;
        const char* message;
    };
    const std::string eval = shellQuote(TESSOLIN_EVAL);
    for (const Row& row : {
             Row{"input lines to a full device", "echo 1+1 | {} > /dev/full", 1,
                 "writing the output failed: No space left on device"},
             Row{"arguments to a full device", "{} 1+1 > /dev/full", 1,
                 "writing the output failed: No space left on device"},
             Row{"a folder as input", "{} < / > /dev/null", 1,
                 "reading standard input failed: Is a directory"},
             Row{"standard input closed", "{} <&- > /dev/null", 1,
                 "reading standard input failed: Bad file descriptor"},
             Row{"a readable input and a writable output", "echo 1+1 | {} > /dev/null", 0, ""},
         }) {
        const auto errors = std::filesystem::temp_directory_path() /
            ("eval-tool-err-" + std::to_string(::getpid()));
        std::string cmd = row.around;
        cmd.replace(cmd.find("{}"), 2, eval);
        const int status = std::system((cmd + " 2> " + shellQuote(errors.string())).c_str());
        std::ifstream err(errors, std::ios::binary);
        std::stringstream text;
        text << err.rdbuf();
        std::filesystem::remove(errors);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == row.status) << row.name;
        EXPECT_NE(text.str().find(row.message), std::string::npos)
            << row.name << ": " << text.str();
    }
}
