// tessolin-decode run as a program: arguments and input in; bytes, exit status and messages out.
#include "base/codepage/Utf8.h"
#include "core/keyfinder/KeyFinder.h"
#include "core/output/textfile/Encoding.h"
#include "front/tools/ArrayKey.h"
#include "front/tools/DecodeArguments.h"
#include "front/tools/FindKeyRun.h"
#include "front/tools/Version.h"
#include "tests/core/decoder/DecimalSeparatorCases.h"
#include "tests/core/decoder/DecodeCases.h"
#include "tests/core/output/textfile/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <random>
#include <string>
#include <vector>

extern char** environ;

using namespace std::literals;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

enum class Input { File, Pipe };

// Runs the program with `input` on standard input; "{dir}" in an argument stands for `dir`.
Ran run(std::vector<std::string> args, const std::string& input, const TempFolder& dir,
    const std::string& standardOutput = {}, Input how = Input::File, char** environment = environ,
    const char* program = TESSOLIN_DECODE)
{
    const std::string in = (dir / "stdin").string();
    const std::string out = standardOutput.empty() ? (dir / "stdout").string() : standardOutput;
    const std::string err = (dir / "stderr").string();
    writeBytes(in, input);
    for (std::string& arg : args) {
        for (size_t at; (at = arg.find("{dir}")) != std::string::npos;)
            arg.replace(at, 5, dir.path().string());
    }
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (how == Input::Pipe && pipe2(pipeEnds, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Ran ran;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environment) == 0) {
        if (pipeEnds[1] >= 0) {
            close(pipeEnds[0]);
            for (size_t done = 0; done < input.size();) {
                const ssize_t written =
                    write(pipeEnds[1], input.data() + done, input.size() - done);
                if (written <= 0)
                    break;
                done += size_t(written);
            }
            close(pipeEnds[1]);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (standardOutput.empty())
        ran.out = readBytes(out);
    ran.err = readBytes(err);
    return ran;
}

const std::string kMissingSeparator =
    "No split character specified.  Please enter a split character.  Example:  \", \"\n";
const std::string kMissingToken =
    "Equation must either be empty or contain \"%CHARCODE%\" somewhere in the text box\n";

// 120 million units of work, three times 40 million characters built, in texts well within the
// longest a value may be.
const std::string kSpendsTheBudget =
    "Len(Space(40000000)) + Len(Space(40000000)) + Len(Space(40000000))";

struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int status = 0;
    std::string err = {};
};

const Row kRows[] = {
    // Bytes out.
    {"one Windows-1252 byte per code", {"-s", ","}, "128,0,255,129,159", "\x80\0\xFF\x81\x9F"s},
    {"bytes above 127 amid long ASCII runs", {"-s", ","},
        "65,65,65,65,65,65,65,65,65,65,65,65,65,65,65,65,65,65,128,66,66,66,66,66,66,66,66,66,66,"
        "66,66,66,66,66,66,66,"
        "66,66,66,66,66,66,66,66,66,66,66,66,66,66,66,66,66,66,66",
        "AAAAAAAAAAAAAAAAAA\x80"
        "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"},
    {"UTF-8 on request", {"-s", ",", "--utf8"}, "128,0,255,129", "\xE2\x82\xAC\0\xC3\xBF\xC2\x81"s},

    // Separators and input text.
    {"line break escape", {"-s", "\\r\\n"}, "72\r\n105\r\n", "Hi"},
    {"tab escape", {"--separator", "\\t"}, "72\t105", "Hi"},
    {"backslash escape", {"--separator=\\\\"}, "72\\105", "Hi"},
    {"separator in UTF-8", {"-s", "\xE2\x82\xAC"},
        "72\xE2\x82\xAC"
        "105",
        "Hi"},
    {"invalid UTF-8 is one element that fails", {"-s", ","}, "72,\xFF\xFE,105", "Hi"},
    {"separator made of a replacement character", {"-s", "\xEF\xBF\xBD"},
        "72\xC3"
        "105",
        "Hi"},
    {"separator starting with a dash", {"-s", "-"}, "72-105", "Hi"},

    // Exit statuses and messages.
    {"no separator option", {}, "72,105", "", 2, kMissingSeparator},
    {"equation message once for many inputs", {"-s", ",", "-e", "x", "-", "-"}, "1,2", "", 3,
        kMissingToken},
    {"unknown option", {"-s", ",", "--frobnicate"}, "72,105", "", 2,
        "tessolin-decode: unknown option '--frobnicate'\nTry 'tessolin-decode --help' for more "
        "information.\n"},
    {"missing input file", {"-s", ",", "{dir}/none.txt", "-"}, "72,105", "Hi", 1,
        "tessolin-decode: {dir}/none.txt: No such file or directory\n"},
    {"input that cannot be read", {"-s", ",", "{dir}"}, "", "", 1,
        "tessolin-decode: {dir}: Is a directory\n"},

    // What was dropped.
    {"report", {"-s", ",", "--report"}, "72,300,x,,105,\"a\tb\"", "Hi", 0,
        "(standard input): 6 elements, 2 characters, 3 skipped, 1 empty\n"
        "  element 1 \"300\": outside 0 to 255\n"
        "  element 2 \"x\": not a number\n"
        "  element 5 \"\\\"a\\tb\\\"\": not a number\n"},
    {"report of an engine error", {"-s", ",", "--report", "-e", "720/%CHARCODE%"}, "10,0", "H", 0,
        "(standard input): 2 elements, 1 characters, 1 skipped, 0 empty\n"
        "  element 1 \"0\": error 11: Division by zero\n"},
    {"report of a spent work budget, bound and substituted",
        {"-s", ",", "--report", "-e", kSpendsTheBudget + " + %CHARCODE%"}, "72,&H48", "", 0,
        "(standard input): 2 elements, 0 characters, 2 skipped, 0 empty\n"
        "  element 0 \"72\": error 14: the work budget ran out\n"
        "  element 1 \"&H48\": error 14: the work budget ran out\n"
        "tessolin-decode: (standard input): every element was skipped: error 14: the work budget "
        "ran out\n"},
    {"a string too long is no spent budget",
        {"-s", ",", "--report", "-e", "Len(Space(100000000)) + %CHARCODE%"}, "72,", "", 0,
        "(standard input): 2 elements, 0 characters, 1 skipped, 1 empty\n"
        "  element 0 \"72\": error 14: Out of string space\n"
        "tessolin-decode: (standard input): every element was skipped: error 14: Out of string "
        "space\n"},
    {"an equation that fails on every element says so without --report",
        {"-s", ",", "-e", "%CHARCODE% +"}, "72,,105", "", 0,
        "tessolin-decode: (standard input): every element was skipped: error 1002: Syntax error\n"},
    {"the most common reason is named", {"-s", ","}, "300,x,400,500", "", 0,
        "tessolin-decode: (standard input): every element was skipped: outside 0 to 255\n"},
    {"extract: said once for all the arrays of an input", {"--extract"},
        "a = Chr(300) & Chr(301)\nb = [400, 500]", "\r\n\r\n", 0,
        "tessolin-decode: (standard input): every element was skipped: outside 0 to 255\n"},
    {"report without a separator", {"-s", ";", "--report"}, "72,105", "", 0,
        "(standard input): separator not found, nothing decoded\n"},

    // Code arrays pulled out of scripts.
    {"extract: one record per array, in text order", {"--extract"},
        "a = String.fromCharCode(72, 105);\r\nb = Chr(79) & _\r\n  Chr(&H4B)\r\n", "Hi\r\nOK\r\n"},
    {"extract: one code is an array", {"--extract"}, "x = Chr(0)", "\0\r\n"s},
    {"extract: the equation applies to every code", {"--extract", "-e", "%CHARCODE% Xor 1"},
        "[73, 104]; y = [0x4E,0x4A]", "Hi\r\nOK\r\n"},
    {"extract: codes outside 0 to 255 are skipped and reported", {"--extract", "--report"},
        "s = Chr(72) & ChrW(8364) & Chr(105)\nt = [1,-1]", "Hi\r\n\x01\r\n", 0,
        "(standard input), array 1 at line 1: 3 elements, 2 characters, 1 skipped, 0 empty\n"
        "  element 1 \"8364\": outside 0 to 255\n"
        "(standard input), array 2 at line 2: 2 elements, 1 characters, 1 skipped, 0 empty\n"
        "  element 1 \"-1\": outside 0 to 255\n"},
    {"extract: a one-code array is reported as decoded, or with why not", {"--extract", "--report"},
        "x = Chr(72)\ny = Chr(300)", "H\r\n\r\n", 0,
        "(standard input), array 1 at line 1: 1 elements, 1 characters, 0 skipped, 0 empty\n"
        "(standard input), array 2 at line 2: 1 elements, 0 characters, 1 skipped, 0 empty\n"
        "  element 0 \"300\": outside 0 to 255\n"},
    {"extract: a one-code array through a failing equation",
        {"--extract", "--report", "-e", "%CHARCODE% +"}, "x = Chr(72)", "\r\n", 0,
        "(standard input), array 1 at line 1: 1 elements, 0 characters, 1 skipped, 0 empty\n"
        "  element 0 \"72\": error 1002: Syntax error\n"
        "tessolin-decode: (standard input): every element was skipped: error 1002: Syntax error\n"},
    {"extract: no array", {"--extract", "-", "-"}, "Version 1.2.3 of 2024-01-05, 3 hosts", "", 1,
        "tessolin-decode: (standard input): no character-code array found\n"
        "tessolin-decode: (standard input): no character-code array found\n"},
    {"extract: the equation message", {"--extract", "-e", "x"}, "[72,105]", "", 3, kMissingToken},
    {"extract: %INDEX% counts from 0 in each array", {"--extract", "-e", "%CHARCODE% - %index%"},
        "a = [72, 106]; b = Chr(79) & Chr(76)", "Hi\r\nOK\r\n"},
    {"extract: in UTF-8", {"--extract", "--utf8"}, "String.fromCharCode(233, 128)",
        "\xC3\xA9\xE2\x82\xAC\r\n"},

    // Codes as Unicode scalar values.
    {"unicode: UTF-8 out, 128 is U+0080", {"-s", ",", "--unicode"}, "72,128,8364,128512,0",
        "H\xC2\x80\xE2\x82\xAC\xF0\x9F\x98\x80\0"s},
    {"unicode: surrogates and codes past 10FFFF are skipped", {"-s", ",", "--unicode", "--report"},
        "55296,57343,1114111,1114112,-1", "\xF4\x8F\xBF\xBF", 0,
        "(standard input): 5 elements, 1 characters, 4 skipped, 0 empty\n"
        "  element 0 \"55296\": not a Unicode scalar value\n"
        "  element 1 \"57343\": not a Unicode scalar value\n"
        "  element 3 \"1114112\": not a Unicode scalar value\n"
        "  element 4 \"-1\": not a Unicode scalar value\n"},
    {"unicode: through an equation", {"-s", " ", "--unicode", "-e", "%CHARCODE% + &H1F000"},
        "1536 1537 1536", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x80"},
    {"unicode: extracted", {"--extract", "--unicode"}, "ChrW(&H20AC) & ChrW(128512)",
        "\xE2\x82\xAC\xF0\x9F\x98\x80\r\n"},
    {"unicode cannot be appended", {"-s", ",", "--unicode", "--append", "{dir}/out.txt"}, "72", "",
        2,
        "tessolin-decode: --unicode cannot be combined with --append, whose records are "
        "Windows-1252\nTry 'tessolin-decode --help' for more information.\n"},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Golden : public testing::TestWithParam<Row> {};

TEST_P(Golden, BytesStatusAndMessages)
{
    const Row& row = GetParam();
    TempFolder dir;
    const Ran ran = run(row.args, row.input, dir);
    std::string err = row.err;
    for (size_t at; (at = err.find("{dir}")) != std::string::npos;)
        err.replace(at, 5, dir.path().string());
    EXPECT_EQ(ran.out, row.out);
    EXPECT_EQ(ran.status, row.status);
    if (row.status != 2 || !row.err.empty()) {
        EXPECT_EQ(ran.err, err);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Golden, testing::ValuesIn(kRows), [](const testing::TestParamInfo<Row>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// The command line answers every case of the window's decoder alike: the preview's text as the
// bytes Save Output would write, and the window's messages as errors.
TEST(DecodeTool, SameAsTheWindowForEveryDecodeCase)
{
    using decoder::DecodeEnd;
    for (const decoder::testing::DecodeCase& row : decoder::testing::kDecodeCases) {
        // An argument cannot carry a NUL.
        if (row.separator.find(u'\0') != std::u16string_view::npos)
            continue;
        SCOPED_TRACE(row.name);
        TempFolder dir;
        const Ran ran =
            run({"-s", codepage::toUtf8(row.separator), "-e", codepage::toUtf8(row.equation)},
                codepage::toUtf8(row.text), dir);
        switch (row.end) {
        case DecodeEnd::EmptySeparator:
            EXPECT_EQ(ran.status, 2);
            EXPECT_EQ(ran.err, kMissingSeparator);
            break;
        case DecodeEnd::NoToken:
            EXPECT_EQ(ran.status, 3);
            EXPECT_EQ(ran.err, kMissingToken);
            break;
        default:
            EXPECT_EQ(ran.status, 0);
            EXPECT_EQ(ran.err, "");
            break;
        }
        EXPECT_EQ(ran.out, textfile::toWindows1252(row.decoded));
    }
}

// 65,5 is B with a decimal comma and no code with a decimal point, in the equation's numbers too.
TEST(DecodeTool, DecimalSeparatorFollowsTheEnvironment)
{
    for (const decoder::testing::DecimalSeparatorCase& row :
        decoder::testing::kDecimalSeparatorCases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> variables;
        for (char** at = environ; *at; ++at) {
            const std::string_view variable = *at;
            if (!variable.starts_with("LC_") && !variable.starts_with("LANG="))
                variables.emplace_back(variable);
        }
        const std::pair<const char*, const char*> named[] = {
            {"LC_ALL=", row.lcAll}, {"LC_NUMERIC=", row.lcNumeric}, {"LANG=", row.lang}};
        for (const auto& [name, value] : named) {
            if (value)
                variables.push_back(std::string(name) + value);
        }
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);

        TempFolder dir;
        const std::string want = row.separator == u',' ? "BB" : "B";
        EXPECT_EQ(run({"-s", ";"}, "65,5;66", dir, {}, Input::File, environment.data()).out, want);
        EXPECT_EQ(run({"-s", ";", "-e", "CDbl(\"%CHARCODE%\")"}, "65,5;66", dir, {}, Input::File,
                      environment.data())
                      .out,
            want);
    }
}

TEST(DecodeTool, FilesAndStandardInputInOrder)
{
    TempFolder dir;
    writeBytes(dir / "a.txt", "72,105");
    writeBytes(dir / "b.txt", "no separator here");
    const Ran ran = run({"-s", ",", "{dir}/a.txt", "{dir}/b.txt", "-", "{dir}/a.txt"}, ",33", dir);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "Hi!Hi");
}

TEST(DecodeTool, AppendAddsOneRecordPerInputEachTime)
{
    TempFolder dir;
    writeBytes(dir / "a.txt", "72,105");
    writeBytes(dir / "b.txt", "128;255");
    writeBytes(dir / "results.txt", "old");
    const std::vector<std::string> args = {
        "-s", ",", "--append", "{dir}/results.txt", "{dir}/a.txt", "-"};

    for (int i = 0; i < 2; ++i) {
        const Ran ran = run(args, "7", dir);
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, "");
    }
    // Standard input had no separator: its record is empty, as saving an empty preview is.
    EXPECT_EQ(readBytes(dir / "results.txt"), "oldHi\r\n\r\nHi\r\n\r\n");

    const Ran bytes =
        run({"-s", ";", "--utf8", "--append", "{dir}/new.txt", "{dir}/b.txt"}, "", dir);
    EXPECT_EQ(bytes.status, 0);
    EXPECT_EQ(readBytes(dir / "new.txt"), "\x80\xFF\r\n");
}

// Each input is decoded on its own, so the element numbers start again at 0 in each; within one
// input they run on across read chunks.
TEST(DecodeTool, IndexRestartsWithEachInput)
{
    TempFolder dir;
    writeBytes(dir / "a.txt", "72,106,107");
    writeBytes(dir / "b.txt", "33,");
    const std::vector<std::string> args = {"-s", ",", "-e", "%CHARCODE% - %INDEX%"};
    std::vector<std::string> both = args;
    both.insert(both.end(), {"{dir}/a.txt", "{dir}/b.txt"});
    EXPECT_EQ(run(both, "", dir).out, "Hii!");
    both.insert(both.end() - 2, {"--append", "{dir}/out.txt"});
    EXPECT_EQ(run(both, "", dir).status, 0);
    EXPECT_EQ(readBytes(dir / "out.txt"), "Hii\r\n!\r\n");

    std::string input;
    std::string want;
    for (int i = 0; input.size() < (size_t(1) << 18) + 1000; ++i) {
        const int code = 32 + i % 90;
        input += std::to_string(code ^ (i % 256)) + ",";
        want.push_back(char(code));
    }
    const Ran rolling = run({"-s", ",", "-e", "%CHARCODE% Xor (%INDEX% Mod 256)"}, input, dir);
    EXPECT_EQ(rolling.status, 0);
    EXPECT_TRUE(rolling.out == want) << "sizes " << rolling.out.size() << " and " << want.size();
}

// A pipe without a reader or a device fails at once instead of blocking or swallowing the record.
TEST(DecodeTool, ExtractAppendsOneRecordPerArray)
{
    TempFolder dir;
    writeBytes(dir / "a.js", "x = String.fromCharCode(72, 105); y = [0x80, 0xFF];");
    const Ran ran =
        run({"--extract", "--append", "{dir}/results.txt", "{dir}/a.js", "-"}, "nothing here", dir);
    EXPECT_EQ(ran.status, 1); // standard input held no array
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(readBytes(dir / "results.txt"), "Hi\r\n\x80\xFF\r\n");
}

// Ten elements that each spend the whole work budget are worth a word while the decode goes on:
// said once, with how long each takes.
TEST(DecodeTool, ElementsRunningOutOfTheWorkBudgetAreSaidOnce)
{
    TempFolder dir;
    std::string input = "1";
    for (int code = 2; code <= 12; ++code)
        input += "," + std::to_string(code);
    const Ran ran = run({"-s", ",", "-e", kSpendsTheBudget + " + %CHARCODE%"}, input, dir);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "");
    const std::string said =
        "tessolin-decode: (standard input): elements are running out of the work budget, about ";
    const size_t at = ran.err.find(said);
    ASSERT_NE(at, std::string::npos) << ran.err;
    EXPECT_EQ(ran.err.find(said, at + 1), std::string::npos) << ran.err;
    const size_t end = ran.err.find('\n', at);
    EXPECT_TRUE(ran.err.substr(0, end).ends_with(" ms each")) << ran.err;

    // Under --extract, over all the arrays of the input.
    std::string script;
    for (int code = 1; code <= 12; ++code)
        script += "Chr(" + std::to_string(code) + ")\n";
    const Ran arrays = run({"--extract", "-e", kSpendsTheBudget + " + %CHARCODE%"}, script, dir);
    EXPECT_EQ(arrays.status, 0);
    const size_t first = arrays.err.find(said);
    ASSERT_NE(first, std::string::npos) << arrays.err;
    EXPECT_EQ(arrays.err.find(said, first + 1), std::string::npos) << arrays.err;
}

// A long array is decoded a piece at a time: element numbers and %INDEX% run on across the
// pieces, and an element at a piece's edge is read whole.
TEST(DecodeTool, ExtractDecodesALongArrayWhole)
{
    TempFolder dir;
    std::string codes, want, hex;
    for (int i = 0; i < 40000; ++i) {
        codes += i == 0 ? "" : ",";
        codes += i == 16384 ? "1300" : std::to_string(72 + i % 2);
        want += i == 16384 ? "" : "H";
        hex += i == 16384 ? "" : "48";
    }
    const Ran ran = run(
        {"--extract", "--report", "-e", "%CHARCODE% - %INDEX% Mod 2"}, "x = [" + codes + "]", dir);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, want + "\r\n");
    EXPECT_EQ(ran.err,
        "(standard input), array 1 at line 1: 40000 elements, 39999 characters, 1 skipped, 0 "
        "empty\n  element 16384 \"1300\": outside 0 to 255\n");

    const Ran json = run(
        {"--extract", "--json", "-e", "%CHARCODE% - %INDEX% Mod 2"}, "x = [" + codes + "]", dir);
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out,
        "{\"file\":\"(standard input)\",\"offset\":4,\"length\":" +
            std::to_string(codes.size() + 2) +
            ",\"line\":1,\"column\":5,\"kind\":\"literal\",\"codes\":40000,\"skipped\":1,"
            "\"text\":\"" +
            want + "\",\"hex\":\"" + hex +
            "\",\"equation\":\"%CHARCODE% - "
            "%INDEX% Mod 2\"}\n");
}

// All the records of one input go to the file in one save, so a failure leaves none of them; the
// message names the input and its count, and the next input is still appended.
TEST(DecodeTool, ExtractAppendsEachInputWholeOrNotAtAll)
{
    TempFolder dir;
    const std::string old(4000, 'o');
    writeBytes(dir / "results.txt", old);
    std::string codes = "72";
    for (int i = 0; i < 40; ++i)
        codes += ",72";
    std::string big;
    for (int array = 0; array < 3; ++array)
        big += "x = String.fromCharCode(" + codes + ");\n";
    writeBytes(dir / "big.js", big);
    writeBytes(dir / "small.js", "y = Chr(79) & Chr(75)");

    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limited = saved;
    limited.rlim_cur = old.size() + 96; // room for the small input's record, not for the first
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Ran ran = run(
        {"--extract", "--append", "{dir}/results.txt", "{dir}/big.js", "{dir}/small.js"}, "", dir);
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(
        ran.err.rfind("tessolin-decode: " + (dir / "big.js").string() + " (3 records): ", 0), 0u)
        << ran.err;
    EXPECT_NE(ran.err.find("File too large"), std::string::npos) << ran.err;
    EXPECT_EQ(readBytes(dir / "results.txt"), old + "OK\r\n");
}

// Memory that runs out while an input is read or its record built fails that input alone, with
// a message that names it; nothing of it reaches the file, and a new file is not left behind.
TEST(DecodeTool, OutOfMemoryFailsTheInputAndWritesNothing)
{
    TempFolder dir;
    std::string big;
    while (big.size() < (size_t(6) << 20))
        big += "65,";
    writeBytes(dir / "big.txt", big);
    writeBytes(dir / "small.txt", "72,105");
    writeBytes(dir / "small.js", "Chr(72) & Chr(105)");
    std::vector<std::string> variables;
    for (char** at = environ; *at; ++at)
        variables.emplace_back(*at);
    variables.push_back("TESSOLIN_TEST_NEW_LIMIT=" + std::to_string(size_t(4) << 20));
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    struct Row {
        const char* name;
        std::vector<std::string> args; // the inputs are big.txt then `next`
        const char* next;
        std::string out;
        std::string appended; // what the new file holds afterwards; empty: no file
    };
    for (const Row& row : {
             Row{"append", {"-s", ",", "--append", "{dir}/new.txt"}, "small.txt", "", "Hi\r\n"},
             Row{"append to a file it would create", {"-s", ",", "--append", "{dir}/new.txt"},
                 nullptr, "", ""},
             Row{"extract", {"--extract"}, "small.js", "Hi\r\n", ""},
             Row{"extract and append", {"--extract", "--append", "{dir}/new.txt"}, "small.js", "",
                 "Hi\r\n"},
             Row{"find the key", {"--find-key", "-s", ","}, nullptr, "", ""},
         }) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(dir / "new.txt");
        std::vector<std::string> args = row.args;
        args.push_back("{dir}/big.txt");
        if (row.next)
            args.push_back("{dir}/" + std::string(row.next));
        const Ran ran =
            run(args, "", dir, {}, Input::File, environment.data(), TESSOLIN_DECODE_NEW_LIMIT);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err,
            "tessolin-decode: " + (dir / "big.txt").string() + ": Cannot allocate memory\n");
        EXPECT_EQ(ran.out, row.out);
        EXPECT_EQ(std::filesystem::exists(dir / "new.txt"), !row.appended.empty());
        if (!row.appended.empty()) {
            EXPECT_EQ(readBytes(dir / "new.txt"), row.appended);
        }
    }
}

TEST(DecodeTool, AppendFailureIsReported)
{
    TempFolder dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const auto& [target, part] : {
             std::pair{"{dir}/no/such/folder.txt", "could not be created"},
             std::pair{"{dir}/pipe", "it is a named pipe, not a regular file"},
             std::pair{"/dev/null", "it is a character device, not a regular file"},
         }) {
        const Ran ran = run({"-s", ",", "--append", target}, "72,105", dir);
        EXPECT_EQ(ran.status, 1) << target;
        EXPECT_NE(ran.err.find(part), std::string::npos) << ran.err;
    }
}

TEST(DecodeTool, FullDiskIsAFailure)
{
    TempFolder dir;
    const Ran ran = run({"-s", ","}, "72,105", dir, "/dev/full");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "tessolin-decode: writing the output failed: No space left on device\n");
}

// Several chunks and mapped windows, or reads from a pipe, with a three-byte separator and
// multi-byte characters falling across chunk ends at shifting places.
TEST(DecodeTool, LargeInputAcrossChunks)
{
    TempFolder dir;
    std::string input;
    std::string want;
    for (int i = 0; input.size() < (size_t(5) << 20); ++i) {
        const int code = 32 + i % 200;
        input += std::to_string(code) + (i % 7 == 0 ? " \xC3\xA9" : "") + "\xE2\x82\xAC";
        if (i % 7 != 0)
            want.push_back(char(code));
    }
    input += "65";
    want += "A";
    writeBytes(dir / "big.txt", input);
    const Ran file = run({"-s", "\xE2\x82\xAC", "{dir}/big.txt"}, "", dir);
    EXPECT_EQ(file.status, 0);
    EXPECT_TRUE(file.out == want) << "sizes " << file.out.size() << " and " << want.size();

    const Ran piped = run({"-s", "\xE2\x82\xAC"}, input, dir, {}, Input::Pipe);
    EXPECT_EQ(piped.status, 0);
    EXPECT_TRUE(piped.out == want) << "sizes " << piped.out.size() << " and " << want.size();
}

TEST(DecodeTool, HelpAndVersionGoToStandardOutput)
{
    TempFolder dir;
    const Ran help = run({"--help"}, "", dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, cli::decodeHelp());
    EXPECT_EQ(help.err, "");

    const Ran version = run({"--version"}, "", dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tessolin-decode ") + cli::kVersion + "\n");
    EXPECT_EQ(version.err, "");

    EXPECT_EQ(run({"--version"}, "", dir, "/dev/full").status, 1);
}

TEST(DecodeTool, FindKeyListsTheRankedEquations)
{
    TempFolder dir;
    const std::string plain = "Write-Output \"decoded\"; the finder lists what reads best.";
    std::string codes;
    for (const char c : plain)
        codes += (codes.empty() ? "" : ",") + std::to_string(int(c) ^ 90);

    const Ran found = run({"--find-key", "--candidates", "3", "-s", ","}, codes, dir);
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.err, "");
    keyfinder::FindOptions options;
    options.count = 3;
    const auto library = keyfinder::findEquations(
        codepage::fromUtf8(codes), u",", script::defaultEngineFactory(), options);
    EXPECT_EQ(found.out, cli::findKeyLines(library.candidates));
    ASSERT_EQ(found.out.substr(0, found.out.find('\n') + 1).find("\t%CHARCODE% Xor 90\t"),
        std::string("-2.").size() + 3);

    const Ran decoded = run({"-s", ",", "-e", "%CHARCODE% Xor 90"}, codes, dir);
    EXPECT_EQ(decoded.out, plain);

    // Without -s the separator is proposed, in the fourth column as -s takes it.
    std::string escaped;
    for (const char c : plain)
        escaped += "\\x" + std::string(1, "0123456789abcdef"[(c ^ 90) >> 4]) +
            "0123456789abcdef"[(c ^ 90) & 15];
    const Ran raw = run({"--find-key", "--candidates", "1"}, escaped, dir);
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(raw.err, "");
    const std::string first = raw.out.substr(0, raw.out.find('\n'));
    ASSERT_EQ(first.substr(first.find('\t')),
        "\tCLng(\"&H%CHARCODE%\") Xor 90\t" + plain.substr(0, 60) + "\t\\\\x");
    EXPECT_EQ(run({"-s", "\\\\x", "-e", "CLng(\"&H%CHARCODE%\") Xor 90"}, escaped, dir).out, plain);
}

TEST(DecodeTool, FindKeySaysSoWhenNothingReadsAndStillSucceeds)
{
    TempFolder dir;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> code(32, 126);
    std::string codes;
    for (int i = 0; i < 400; ++i)
        codes += (codes.empty() ? "" : ",") + std::to_string(code(random));
    const Ran random400 = run({"--find-key", "-s", ","}, codes, dir);
    EXPECT_EQ(random400.status, 0);
    EXPECT_NE(random400.out, "");
    EXPECT_EQ(random400.err.rfind("tessolin-decode: standard input: nothing reads like text (best "
                                  "score -",
                  0),
        0u)
        << random400.err;
    EXPECT_NE(random400.err.find(", below -5.500)\n"), std::string::npos);

    const Ran none = run({"--find-key", "-s", ","}, "1,300,70000", dir);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err,
        "tessolin-decode: standard input: no equation of the known families "
        "turns the codes into printable text or a known kind of file (the codes run from 1 to "
        "70000; only 0 to 255 are characters)\n");
    EXPECT_EQ(run({"--find-key"}, "no numbers here", dir).err,
        "tessolin-decode: standard input: no codes: no number between the separators, or no "
        "separator\n");
}

} // namespace

namespace {

// A folder of inputs for -r: nested folders, a link, files with and without arrays.
void writeCorpus(const TempFolder& dir)
{
    std::filesystem::create_directories(dir / "c/sub");
    writeBytes(dir / "c/a.js", "x = String.fromCharCode(72, 105); y = [0x80, 0xFF];");
    writeBytes(dir / "c/sub/b.vbs", "s = Chr(79) & Chr(75)\r\n");
    writeBytes(dir / "c/sub/none.txt", "no codes here");
    writeBytes(dir / "c/z.bin", std::string("t = [65,66]\0\x01", 13));
    std::mt19937 random(5);
    for (int i = 0; i < 40; ++i) {
        std::string text = "v = [";
        for (int k = 0, n = int(random() % 2000) + 1; k < n; ++k)
            text += std::to_string(32 + random() % 95) + ",";
        writeBytes(dir / ("c/sub/n" + std::to_string(100 + i) + ".js"), text + "33]");
    }
    std::filesystem::create_symlink("a.js", dir / "c/link.js");
}

} // namespace

TEST(DecodeTool, RecursiveRunsGiveTheSameBytesWhateverTheJobs)
{
    TempFolder dir;
    writeCorpus(dir);
    const Ran one = run({"--extract", "-r", "-H", "-j", "1", "{dir}/c"}, "", dir);
    EXPECT_EQ(one.status, 0);
    const std::string top = dir.path().string();
    EXPECT_EQ(one.out.substr(0, one.out.find("/c/sub/n100.js")),
        top + "/c/a.js\tHi\r\n" + top + "/c/a.js\t\x80\xFF\r\n" + top + "/c/sub/b.vbs\tOK\r\n" +
            top);
    EXPECT_TRUE(one.out.ends_with(top + "/c/z.bin\tAB\r\n"));
    EXPECT_EQ(one.out.find("link.js"), std::string::npos);
    for (const char* jobs : {"3", "16"}) {
        const Ran many = run({"--extract", "-r", "-H", "-j", jobs, "{dir}/c"}, "", dir);
        EXPECT_EQ(many.status, 0);
        EXPECT_TRUE(many.out == one.out) << jobs << " jobs";
        EXPECT_EQ(many.err, one.err);
    }

    // Links followed; a binary file skipped; a plain decode of every file.
    const Ran linked = run(
        {"--extract", "-r", "-L", "--text-only", "-j", "4", "{dir}/c/a.js", "{dir}/c"}, "", dir);
    EXPECT_EQ(linked.status, 0);
    EXPECT_TRUE(linked.out.starts_with("Hi\r\n\x80\xFF\r\nHi\r\n\x80\xFF\r\nHi\r\n\x80\xFF\r\n"));
    EXPECT_TRUE(linked.out.ends_with("!\r\n"));
    const Ran plain = run({"-s", ",", "-r", "-j", "4", "{dir}/c/sub"}, "", dir);
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.out == run({"-s", ",", "-r", "-j", "1", "{dir}/c/sub"}, "", dir).out);
}

TEST(DecodeTool, RecursiveReportsWhatItCannotReadAndGoesOn)
{
    TempFolder dir;
    writeCorpus(dir);
    std::filesystem::create_symlink("nowhere", dir / "c/sub/dangling");
    // Neither a file nor a folder: skipped, never opened (a named pipe would wait for a writer).
    ASSERT_EQ(::mkfifo((dir / "c/sub/pipe").c_str(), 0600), 0);
    const Ran ran =
        run({"--extract", "-r", "-L", "-j", "2", "{dir}/c/sub", "{dir}/missing"}, "", dir);
    EXPECT_EQ(ran.status, 1);
    const std::string top = dir.path().string();
    EXPECT_EQ(ran.err,
        "tessolin-decode: " + top +
            "/c/sub/dangling: No such file or directory\n"
            "tessolin-decode: " +
            top + "/missing: No such file or directory\n");
    EXPECT_TRUE(ran.out.starts_with("OK\r\n"));

    // The walk does not read the file it writes to; standard input given twice is read in turn.
    const Ran itself = run({"-s", ",", "-r", "{dir}/c/sub"}, "", dir, top + "/c/sub/out.txt");
    EXPECT_EQ(itself.status, 1);
    // n132.js holds no number between its commas.
    EXPECT_EQ(itself.err,
        "tessolin-decode: " + top + "/c/sub/out.txt: input file is also the output\n" +
            "tessolin-decode: " + top +
            "/c/sub/n132.js: every element was skipped: not a number\n");
    EXPECT_EQ(run({"-s", ",", "-j", "4", "-", "-", "{dir}/c/sub/n100.js", "-"}, "72,105", dir, {},
                  Input::Pipe)
                  .out.substr(0, 2),
        "Hi");
    std::filesystem::remove(dir / "c/sub/out.txt");

    // With -r a file without arrays is no failure; a walk that finds none at all is.
    std::filesystem::create_directories(dir / "empty");
    writeBytes(dir / "empty/a.txt", "nothing");
    const Ran none = run({"--extract", "-r", "{dir}/empty"}, "", dir);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "tessolin-decode: no character-code array found in 1 file\n");
}

TEST(DecodeTool, ExtractFindKeyDecodesEachArrayWithItsKey)
{
    const std::string shell =
        "Set objShell = CreateObject(\"WScript.Shell\"): objShell.Run \"calc\"";
    const std::string plain = "plain text stays as it is";
    auto codes = [](const std::string& text, auto encode) {
        std::string out;
        for (const char c : text)
            out += (out.empty() ? "" : ",") + std::to_string(encode(int(c)));
        return out;
    };
    const std::string script = "var a = String.fromCharCode(" +
        codes(shell, [](int c) { return c ^ 23; }) + ");\nvar b = String.fromCharCode(" +
        codes(plain, [](int c) { return c; }) + ");\nvar c = [" +
        codes(shell, [](int c) { return c + 1000; }) + "];\n";
    TempFolder dir;
    const Ran ran = run({"--extract", "--find-key"}, script, dir);
    EXPECT_EQ(ran.status, 0);
    // The last array's codes are past Windows-1252: as they stand they decode to nothing.
    EXPECT_EQ(ran.out, shell + "\r\n" + plain + "\r\n" + shell + "\r\n");
    EXPECT_EQ(run({"--extract"}, script, dir).out.substr(shell.size() + plain.size() + 4), "\r\n");
    EXPECT_EQ(ran.err, "");
    // A file's bytes are a payload: kept byte for byte, though they read as no text.
    const std::vector<int> gzip = {31, 139, 8, 0, 0, 0, 0, 0, 2, 3, 203, 72, 205, 201, 201, 87, 40,
        207, 47, 202, 73, 209, 81, 200, 192, 193, 1, 0, 7, 78, 106, 43, 37, 0, 0, 0};
    std::string encoded = "x = [";
    std::string bytes;
    for (const int b : gzip) {
        encoded += std::to_string(b ^ 0x33) + ",";
        bytes += char(b);
    }
    encoded.back() = ']';
    EXPECT_EQ(run({"--extract", "--find-key"}, encoded, dir).out, bytes + "\r\n");
    // The search reads the first codes of a long array; its record is all of them.
    std::string longer;
    while (longer.size() < 6000)
        longer += shell + "\r\n";
    EXPECT_EQ(run({"--extract", "--find-key"},
                  "x = [" + codes(longer, [](int c) { return c ^ 23; }) + "]", dir)
                  .out,
        longer + "\r\n");
}

// An array longer than the search reads has its key found from its start, then every code is
// decoded with it as the array is read, as a plain record and as a JSON object.
TEST(DecodeTool, ExtractFindKeyDecodesALongArrayWithTheKeyOfItsStart)
{
    std::string text;
    for (size_t line = 0; text.size() <= cli::kKeyedCodes; ++line)
        text += "line " + std::to_string(line) + ": Set objShell = CreateObject(\"WScript\")\r\n";
    std::string script = "x = [";
    for (const char c : text)
        script += std::to_string(int(c) ^ 23) + ",";
    script.back() = ']';
    TempFolder dir;
    const Ran ran = run({"--extract", "--find-key"}, script, dir);
    EXPECT_EQ(ran.status, 0);
    EXPECT_TRUE(ran.out == text + "\r\n") << ran.out.substr(0, 200);
    const Ran json = run({"--extract", "--find-key", "--json"}, script, dir);
    EXPECT_NE(json.out.find("\"equation\":\"%CHARCODE% Xor 23\",\"score\":"), std::string::npos)
        << json.out.substr(json.out.size() - 200);
    EXPECT_NE(json.out.find("\"codes\":" + std::to_string(text.size())), std::string::npos);
}

TEST(DecodeTool, ExtractFindKeyUnicodeReadsOtherScripts)
{
    const std::string russian = "Встреча состоится в пятницу, как договаривались.";
    const std::string greek = "Η συνάντηση θα γίνει την Παρασκευή στο γραφείο μας.";
    const std::string latin = "Set objShell = CreateObject(\"WScript.Shell\")";
    auto codes = [](const std::string& text, auto encode) {
        std::string out;
        for (const char16_t c : codepage::fromUtf8(text))
            out += (out.empty() ? "" : ",") + std::to_string(encode(int(c)));
        return out;
    };
    // Keyed arrays get their keys; one that reads as text already is decoded as it stands.
    const std::string script = "a = [" + codes(russian, [](int c) { return c ^ 0x1234; }) +
        "]\nb = [" + codes(greek, [](int c) { return c; }) + "]\nc = [" +
        codes(latin, [](int c) { return c + 1000; }) + "]\n";
    TempFolder dir;
    const Ran ran = run({"--extract", "--find-key", "--unicode"}, script, dir);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, russian + "\r\n" + greek + "\r\n" + latin + "\r\n");
    EXPECT_EQ(ran.err, "");
    const Ran json = run({"--extract", "--find-key", "--unicode", "--json"}, script, dir);
    EXPECT_NE(json.out.find("\"equation\":\"%CHARCODE% Xor 4660\""), std::string::npos) << json.out;
}
