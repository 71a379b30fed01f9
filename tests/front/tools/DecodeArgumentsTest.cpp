// tessolin-decode's command line parsed: the forms getopt allows, the usage errors, help and version.
#include "front/tools/DecodeArguments.h"

#include "base/codepage/Utf8.h"
#include "front/tools/Version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::DecodeArguments;
using cli::ToolExit;

const std::string kTry = "\nTry 'tessolin-decode --help' for more information.\n";

DecodeArguments decodeOf(const std::vector<std::string>& args)
{
    auto parsed = cli::parseDecodeArguments(args);
    if (const auto* exit = std::get_if<ToolExit>(&parsed)) {
        ADD_FAILURE() << "exit " << exit->status << ": " << exit->err;
        return {};
    }
    return std::get<DecodeArguments>(parsed);
}

TEST(DecodeArguments, TheFormsOfEachOption)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::u16string separator;
        std::u16string equation = u"%CHARCODE%";
        std::vector<std::string> inputs = {};
        std::optional<std::string> append = std::nullopt;
        bool utf8 = false;
        bool report = false;
        bool findKey = false;
        size_t candidates = 5;
        bool extract = false;
        bool unicode = false;
    };
    const Row rows[] = {
        {"short option and its value", {"-s", ","}, u","},
        {"short option with its value attached", {"-s,"}, u","},
        {"long option with =", {"--separator=;"}, u";"},
        {"long option abbreviated", {"--sep", ";", "--eq", "%CHARCODE%-1"}, u";", u"%CHARCODE%-1"},
        {"the last separator wins", {"-s", ",", "-s", ";"}, u";"},
        {"escapes in the separator", {"-s", "\\r\\n\\t\\\\"}, u"\r\n\t\\"},
        {"a separator that starts with a dash", {"-s", "-"}, u"-"},
        {"separator and equation in UTF-8", {"-s", "\xE2\x82\xAC", "-e", "\xC3\xA9"}, u"\u20AC",
            u"\u00E9"},
        {"files before and after options", {"a.txt", "-s", ",", "-", "b.txt"}, u",", u"%CHARCODE%",
            {"a.txt", "-", "b.txt"}},
        {"after -- every argument is a file", {"-s", ",", "--", "--utf8", "-e"}, u",",
            u"%CHARCODE%", {"--utf8", "-e"}},
        {"the switches", {"--utf8", "--report", "-s", ",", "--append", "out.txt"}, u",",
            u"%CHARCODE%", {}, "out.txt", true, true},
        {"find-key", {"--find-key", "-s", ","}, u",", u"%CHARCODE%", {}, std::nullopt, false, false,
            true},
        {"find-key with its count", {"--find-key", "--candidates", "12", "-s", ",", "x.txt"}, u",",
            u"%CHARCODE%", {"x.txt"}, std::nullopt, false, false, true, 12},
        {"extracting needs no separator", {"--extract", "-e", "%CHARCODE%-1"}, u"", u"%CHARCODE%-1",
            {}, std::nullopt, false, false, false, 5, true},
        {"Unicode codes", {"--unicode", "-s", ",", "--extract"}, u",", u"%CHARCODE%", {},
            std::nullopt, false, false, false, 5, true, true},
        {"each array's key with Unicode codes", {"--extract", "--find-key", "--unicode"}, u"",
            u"%CHARCODE%", {}, std::nullopt, false, false, true, 5, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DecodeArguments got = decodeOf(row.args);
        EXPECT_EQ(got.separator, row.separator);
        EXPECT_EQ(got.equation, row.equation);
        EXPECT_EQ(got.inputs, row.inputs);
        EXPECT_EQ(got.append, row.append);
        EXPECT_EQ(got.utf8, row.utf8);
        EXPECT_EQ(got.report, row.report);
        EXPECT_EQ(got.findKey, row.findKey);
        EXPECT_EQ(got.candidates, row.candidates);
        EXPECT_EQ(got.extract, row.extract);
        EXPECT_EQ(got.unicode, row.unicode);
    }
}

TEST(DecodeArguments, EarlyExits)
{
    const std::string missingSeparator =
        "No split character specified.  Please enter a split character.  Example:  \", \"\n";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        ToolExit exit;
    };
    const Row rows[] = {
        {"no separator option", {"x.txt"}, {2, "", missingSeparator}},
        {"empty separator", {"-s", ""}, {2, "", missingSeparator}},
        {"unknown escape", {"-s", "\\x"},
            {2, "",
                "tessolin-decode: the separator has a backslash that is not one of \\n, \\r, \\t, "
                "\\\\" +
                    kTry}},
        {"a backslash at the end", {"-s", ",\\"},
            {2, "",
                "tessolin-decode: the separator has a backslash that is not one of \\n, \\r, \\t, "
                "\\\\" +
                    kTry}},
        {"unknown long option", {"-s", ",", "--frobnicate"},
            {2, "", "tessolin-decode: unknown option '--frobnicate'" + kTry}},
        {"unknown short option", {"-x", "-s", ","},
            {2, "", "tessolin-decode: unknown option '-x'" + kTry}},
        {"a value given to a switch", {"-s", ",", "--utf8=yes"},
            {2, "", "tessolin-decode: unknown option '--utf8=yes'" + kTry}},
        {"short option without its value", {"-s"},
            {2, "", "tessolin-decode: option '-s' needs a value" + kTry}},
        {"long option without its value", {"-s", ",", "--append"},
            {2, "", "tessolin-decode: option '--append' needs a value" + kTry}},
        {"empty file name to append to", {"-s", ",", "--append", ""},
            {2, "", "tessolin-decode: --append needs a file name" + kTry}},
        {"file name to append to that is not UTF-8", {"-s", ",", "--append", "\xFF.txt"},
            {2, "", "tessolin-decode: --append needs a file name in UTF-8" + kTry}},
        {"Unicode codes cannot be appended", {"-s", ",", "--unicode", "--append", "out.txt"},
            {2, "",
                "tessolin-decode: --unicode cannot be combined with --append, whose records are "
                "Windows-1252" +
                    kTry}},
        {"rewrite takes no equation", {"--rewrite", "-e", "%CHARCODE%"},
            {2, "",
                "tessolin-decode: --rewrite cannot be combined with -e, -s, --append, --extract, "
                "--find-key, --unicode, --utf8, -H or --text-only" +
                    kTry}},
        {"in-place without rewrite", {"--in-place", "x.js"},
            {2, "", "tessolin-decode: --in-place goes with --rewrite" + kTry}},
        {"in-place without a file", {"--rewrite", "--in-place"},
            {2, "", "tessolin-decode: --in-place needs a FILE" + kTry}},
        {"in-place on standard input", {"--rewrite", "--in-place", "a.js", "-"},
            {2, "", "tessolin-decode: --in-place cannot write back standard input" + kTry}},
        {"an unknown language", {"--rewrite", "--language", "cobol"},
            {2, "",
                "tessolin-decode: --language takes javascript, vbscript, powershell, sql, python, "
                "php, html, csharp, shell or batch" +
                    kTry}},
        {"each array's key is the finder's", {"--find-key", "--extract", "-e", "%CHARCODE%"},
            {2, "",
                "tessolin-decode: --extract --find-key cannot be combined with -e or --report" +
                    kTry}},
        {"help ends before a later error", {"-h", "--frobnicate"}, {0, cli::decodeHelp(), ""}},
        {"an error before help wins", {"--frobnicate", "--help"},
            {2, "", "tessolin-decode: unknown option '--frobnicate'" + kTry}},
        {"help needs no separator", {"--help"}, {0, cli::decodeHelp(), ""}},
        {"version", {"--version", "-s", ","},
            {0, std::string("tessolin-decode ") + cli::kVersion + "\n", ""}},
        {"candidates without find-key", {"-s", ",", "--candidates", "3"},
            {2, "", "tessolin-decode: --candidates goes with --find-key" + kTry}},
        {"candidates zero", {"-s", ",", "--find-key", "--candidates", "0"},
            {2, "", "tessolin-decode: --candidates needs a number from 1 to 9999" + kTry}},
        {"candidates not a number", {"-s", ",", "--find-key", "--candidates=5x"},
            {2, "", "tessolin-decode: --candidates needs a number from 1 to 9999" + kTry}},
        {"find-key with an equation", {"-s", ",", "--find-key", "-e", "%CHARCODE%-1"},
            {2, "",
                "tessolin-decode: --find-key cannot be combined with -e, --append or --report" +
                    kTry}},
        {"no jobs", {"-s", ",", "-j", "0"},
            {2, "", "tessolin-decode: --jobs needs a number from 1 to 1024" + kTry}},
        {"too many jobs", {"-s", ",", "--jobs=1025"},
            {2, "", "tessolin-decode: --jobs needs a number from 1 to 1024" + kTry}},
        {"links followed without a walk", {"-s", ",", "-L"},
            {2, "", "tessolin-decode: -L goes with -r" + kTry}},
        {"text-only without extract", {"-s", ",", "--text-only"},
            {2, "", "tessolin-decode: --text-only goes with --extract" + kTry}},
        {"find-key appending", {"-s", ",", "--find-key", "--append", "out.txt"},
            {2, "",
                "tessolin-decode: --find-key cannot be combined with -e, --append or --report" +
                    kTry}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto parsed = cli::parseDecodeArguments(row.args);
        ASSERT_TRUE(std::holds_alternative<ToolExit>(parsed));
        const ToolExit& exit = std::get<ToolExit>(parsed);
        EXPECT_EQ(exit.status, row.exit.status);
        EXPECT_EQ(exit.out, row.exit.out);
        EXPECT_EQ(exit.err, row.exit.err);
    }
}

TEST(DecodeArguments, HelpListsEveryOptionOnceInItsColumn)
{
    const std::string help = cli::decodeHelp();
    for (const char* line : {"  -s, --separator TEXT  the text between the codes",
             "  -e, --equation TEXT   an expression", "      --utf8            write the text",
             "      --append FILE     instead of", "      --report          tell on",
             "      --extract         read each input as script",
             "      --unicode         read every code as a Unicode",
             "      --find-key        instead of decoding, list",
             "      --candidates N    with --find-key", "  -r, --recursive       read every",
             "  -L, --follow-links    with -r", "  -j, --jobs N          work on N",
             "  -H, --with-filename   write the input's name", "      --json            write one",
             "      --text-only       with --extract", "  -h, --help            show this help\n",
             "      --version         show the program's name and version\n"}) {
        const size_t at = help.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        EXPECT_EQ(help.find(line, at + 1), std::string::npos) << line;
    }
    size_t from = 0;
    for (size_t end; (end = help.find('\n', from)) != std::string::npos; from = end + 1)
        EXPECT_LE(end - from, 80u) << help.substr(from, end - from);
}

} // namespace
