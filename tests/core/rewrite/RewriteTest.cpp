// Rewriting scripts: each language's calls and chains, the merge rule's traps, strings of the
// host, nested layers and encodings, each row a script before and after.
#include "core/rewrite/Rewrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rewrite::Host;

struct Row {
    const char* name;
    Host host;
    std::string_view before;
    std::string_view after;
};

void check(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const rewrite::Rewritten once = rewrite::rewriteScript(row.before, row.host);
        EXPECT_EQ(once.text, row.after);
        EXPECT_EQ(once.replaced.empty(), row.before == row.after);
        EXPECT_EQ(once.count, once.replaced.size());
        const rewrite::Rewritten counted = rewrite::rewriteScript(row.before, row.host, false);
        EXPECT_EQ(counted.text, once.text);
        EXPECT_EQ(counted.count, once.count);
        EXPECT_TRUE(counted.replaced.empty());
        EXPECT_EQ(
            rewrite::rewriteScript(once.text, row.host, false, {}, once.quote).text, once.text)
            << "a second rewrite changes it";
    }
}

TEST(Rewrite, JavaScript)
{
    check({
        {"a call", Host::JavaScript, "eval(String.fromCharCode(72, 105));", "eval(\"Hi\");"},
        {"blanks around the point", Host::JavaScript, "x = String . fromCharCode (72,105)",
            "x = \"Hi\""},
        {"a chain", Host::JavaScript, "String.fromCharCode(72)+String.fromCharCode(105)", "\"Hi\""},
        {"hex codes and arithmetic", Host::JavaScript, "String.fromCharCode(0x48, 100 + 5)",
            "\"Hi\""},
        {"the file's quote", Host::JavaScript, "a='x';b='y';c=String.fromCharCode(39,92,10,0,233)",
            "a='x';b='y';c='\\'\\\\\\n\\x00\\xe9'"},
        {"a legacy octal is no code", Host::JavaScript, "String.fromCharCode(0157)",
            "String.fromCharCode(0157)"},
        {"a variable is no code", Host::JavaScript, "String.fromCharCode(110+key)",
            "String.fromCharCode(110+key)"},
        {"a computed name", Host::JavaScript, "String[\"fromChar\"+\"Code\"](72)",
            "String[\"fromChar\"+\"Code\"](72)"},
        {"a code above 255 keeps the chain", Host::JavaScript,
            "String.fromCharCode(72)+String.fromCharCode(256)",
            "String.fromCharCode(72)+String.fromCharCode(256)"},
        {"after a minus", Host::JavaScript, "5 - String.fromCharCode(49) + String.fromCharCode(50)",
            "5 - \"1\" + \"2\""},
        {"after a plus", Host::JavaScript, "x + String.fromCharCode(49) + String.fromCharCode(50)",
            "x + \"12\""},
        {"after a sign", Host::JavaScript,
            "(+String.fromCharCode(49) + String.fromCharCode(50) + String.fromCharCode(51))",
            "(+\"1\" + \"23\")"},
        {"before a member", Host::JavaScript,
            "String.fromCharCode(49) + String.fromCharCode(50).length", "\"1\" + \"2\".length"},
        {"an array literal stays", Host::JavaScript, "var a = [104, 116, 116, 112];",
            "var a = [104, 116, 116, 112];"},
        {"in a string of the file", Host::JavaScript, "eval(\"x = String.fromCharCode(34, 72)\")",
            "eval(\"x = \\\"\\\\\\\"H\\\"\")"},
    });
}

TEST(Rewrite, VBScript)
{
    check({
        {"a chain", Host::VBScript, "x = Chr(72) & Chr(105)", "x = \"Hi\""},
        {"ChrW, Chr$ and a space", Host::VBScript, "x = ChrW(72) & Chr$(105) & Chr (33)",
            "x = \"Hi!\""},
        {"across a line continuation", Host::VBScript, "x = Chr(72) & _\r\n    Chr(&H69)\r\n",
            "x = \"Hi\"\r\n"},
        {"an unprintable call stays", Host::VBScript, "Chr(97)&Chr(98)&Chr(13)&Chr(99)",
            "\"ab\"&Chr(13)&\"c\""},
        {"only unprintable calls", Host::VBScript, "x = Chr(13) & Chr(10)",
            "x = Chr(13) & Chr(10)"},
        {"a quote doubled", Host::VBScript, "x = Chr(34) & Chr(65)", "x = \"\"\"A\""},
        {"a plus chain after a plus", Host::VBScript, "x = 1 + Chr(50) + Chr(51)",
            "x = 1 + \"2\" + \"3\""},
        {"a plus chain", Host::VBScript, "x = Chr(50) + Chr(51)", "x = \"23\""},
        {"ChrB stays", Host::VBScript, "x = ChrB(65) & ChrB(66)", "x = ChrB(65) & ChrB(66)"},
        {"a variable splits the chain", Host::VBScript, "Chr(65) & Chr(x) & Chr(66) & Chr(67)",
            "\"A\" & Chr(x) & \"BC\""},
        {"Array stays", Host::VBScript, "a = Array(72, 105, 33, 72, 105, 33, 72, 105)",
            "a = Array(72, 105, 33, 72, 105, 33, 72, 105)"},
        {"before an addition", Host::VBScript, "x = Chr(65) & Chr(66) + 1",
            "x = \"A\" & \"B\" + 1"},
    });
}

TEST(Rewrite, PowerShell)
{
    check({
        {"a chain", Host::PowerShell, "iex ([char]73+[char]69+[char]88)", "iex ('IEX')"},
        {"a cast before", Host::PowerShell, "[StRiNG][ChAr]36", "[StRiNG]'$'"},
        {"parenthesised codes", Host::PowerShell, "$a = [char](0x48) + [char](100+5)", "$a = 'Hi'"},
        {"the join idiom", Host::PowerShell, "iex ([char[]](72,105) -join '')", "iex ('Hi')"},
        {"the join idiom with @", Host::PowerShell, "$s = [char[]]@(72,105)-join\"\"", "$s = 'Hi'"},
        {"an array alone stays", Host::PowerShell, "$b = [char[]](72,105)",
            "$b = [char[]](72,105)"},
        {"escapes", Host::PowerShell, "$s = [char]72 + [char]10 + [char]36", "$s = \"H`n`$\""},
        {"an unprintable call stays", Host::PowerShell, "$s = [char]72 + [char]7 + [char]73",
            "$s = 'H' + [char]7 + 'I'"},
        {"byte arrays stay", Host::PowerShell, "[Byte[]] (0xB8, 0x57, 0x00)",
            "[Byte[]] (0xB8, 0x57, 0x00)"},
    });
}

TEST(Rewrite, Sql)
{
    check({
        {"a plus chain", Host::Sql, "SELECT CHAR(65)+CHAR(68)", "SELECT 'AD'"},
        {"a bar chain", Host::Sql, "SELECT chr(65) || chr(39)", "SELECT 'A'''"},
        {"several codes", Host::Sql, "SELECT CHAR(72, 105)", "SELECT 'Hi'"},
        {"several codes, one unprintable", Host::Sql, "SELECT CHAR(72, 10)", "SELECT CHAR(72, 10)"},
        {"a type length", Host::Sql, "CAST(x AS CHAR(100))", "CAST(x AS CHAR(100))"},
        {"a column type", Host::Sql, "CREATE TABLE t (name CHAR(10))",
            "CREATE TABLE t (name CHAR(10))"},
        {"NCHAR stays", Host::Sql, "SELECT NCHAR(65)", "SELECT NCHAR(65)"},
        {"after a plus", Host::Sql, "SELECT 1 + CHAR(50) + CHAR(51)", "SELECT 1 + '2' + '3'"},
    });
}

TEST(Rewrite, PythonAndPhp)
{
    check({
        {"python", Host::Python, "exec(chr(112)+chr(114)+chr(105))", "exec(\"pri\")"},
        {"python after a product", Host::Python, "x = 2*chr(65)+chr(66)", "x = 2*\"A\"+\"B\""},
        {"python escapes", Host::Python, "s = chr(0) + chr(255)", "s = \"\\x00\\xff\""},
        {"python Chr is no call", Host::Python, "s = Chr(65)", "s = Chr(65)"},
        {"php", Host::Php, "<?php $f = chr(115).chr(121).chr(115);", "<?php $f = 'sys';"},
        {"php unprintable", Host::Php, "<?php $f = chr(36).chr(10);", "<?php $f = \"\\$\\n\";"},
        {"php code in a python string", Host::Python, "s = 'chr(39).chr(65)'",
            "s = '\\'\\\\\\'A\\''"},
    });
}

TEST(Rewrite, Hosts)
{
    check({
        {"bash double quotes", Host::Shell, "node -e \"eval(String.fromCharCode(72,36))\"",
            "node -e \"eval(\\\"H\\$\\\")\""},
        {"bash single quotes cannot hold a quote", Host::Shell,
            "node -e 'x=String.fromCharCode(39)'", "node -e 'x=String.fromCharCode(39)'"},
        {"an html attribute", Host::Html, "<a onclick=\"eval(String.fromCharCode(38,72))\">",
            "<a onclick=\"eval(&quot;&amp;H&quot;)\">"},
        {"a script block", Host::Html, "<script>eval(String.fromCharCode(72))</script>",
            "<script>eval(\"H\")</script>"},
        {"a literal the host would read otherwise", Host::Batch,
            "set x=String.fromCharCode(34) \"a\"", "set x=String.fromCharCode(34) \"a\""},
        {"a batch string", Host::Batch, "cscript \"Chr(65) & Chr(66)\"",
            "cscript \"Chr(65) & Chr(66)\""},
        {"a comment", Host::JavaScript, "// it's\nx = String.fromCharCode(72)", "// it's\nx = 'H'"},
        {"a string left open", Host::Python, "s = 'chr(72)+chr(105)\nt = chr(72)+chr(105)",
            "s = 'chr(72)+chr(105)\nt = 'Hi'"},
        // Its literal would take the comment on over the next line.
        {"a call across a comment's end", Host::VBScript, "' Chr(65 _\n)\nx = Chr(66)",
            "' Chr(65 _\n)\nx = \"B\""},
        {"a literal that would close its comment", Host::JavaScript,
            "/* String.fromCharCode(42,47) String.fromCharCode(72) */",
            "/* String.fromCharCode(42,47) \"H\" */"},
        // Quotes there would open attribute values, a < a tag: no code is there anyway.
        {"html outside attributes and scripts", Host::Html,
            "<p>String.fromCharCode(60,98)</p><b id=String.fromCharCode(34)>",
            "<p>String.fromCharCode(60,98)</p><b id=String.fromCharCode(34)>"},
        {"a regular expression", Host::JavaScript, "r = /String.fromCharCode(47)/g",
            "r = /String.fromCharCode(47)/g"},
        {"after an escape character", Host::PowerShell, "\"a`[char]36\"", "\"a`[char]36\""},
        {"a literal that would run into a quote", Host::Python, "s = ''chr(72) + chr(39)",
            "s = ''chr(72) + '\\''"},
    });
}

TEST(Rewrite, Layers)
{
    check({
        {"a literal inside a literal", Host::JavaScript,
            "eval(String.fromCharCode(120,61,83,116,114,105,110,103,46,102,114,111,109,67,104,97,"
            "114,67,111,100,101,40,55,50,41));''",
            "eval('x=\\'H\\'');''"},
    });
}

TEST(Rewrite, Encodings)
{
    using namespace std::string_literals;
    check({
        {"UTF-8 with a mark", Host::VBScript, "\xEF\xBB\xBFx = Chr(72) & Chr(105) ' \xC3\xA9",
            "\xEF\xBB\xBFx = \"Hi\" ' \xC3\xA9"},
        {"Windows-1252", Host::VBScript, "x = Chr(72) & Chr(105) ' \xE9\xFF",
            "x = \"Hi\" ' \xE9\xFF"},
        {"UTF-16 LE", Host::VBScript,
            "\xFF\xFEx\0=\0C\0h\0r\0(\0"
            "6\0"
            "5\0)\0 \0\xE9\0"s,
            "\xFF\xFEx\0=\0\"\0A\0\"\0 \0\xE9\0"s},
        {"UTF-16 BE", Host::VBScript,
            "\xFE\xFF\0x\0=\0C\0h\0r\0(\0"
            "6\0"
            "5\0)\xD8\x3D"s,
            "\xFE\xFF\0x\0=\0\"\0A\0\"\xD8\x3D"s},
        {"NUL bytes", Host::JavaScript, "\0x=String.fromCharCode(72)\0"s, "\0x=\"H\"\0"s},
    });
}

TEST(Rewrite, ReportsWhereAndWhat)
{
    const rewrite::Rewritten out =
        rewrite::rewriteScript("' \xC3\xA9\r\nx = Chr(72) & Chr(105)\r\n", Host::VBScript);
    ASSERT_EQ(out.replaced.size(), 1u);
    const rewrite::Replacement& r = out.replaced[0];
    EXPECT_EQ(r.line, 2u);
    EXPECT_EQ(r.column, 5u);
    EXPECT_EQ(r.offset, 10u);
    EXPECT_EQ(r.length, 18u);
    EXPECT_EQ(r.original, "Chr(72) & Chr(105)");
    EXPECT_EQ(r.literal, "\"Hi\"");
    EXPECT_EQ(r.language, rewrite::Language::VBScript);

    using namespace std::string_literals;
    const rewrite::Rewritten wide = rewrite::rewriteScript("\xFF\xFE\xE9\0\n\0 \0C\0h\0r\0(\0"
                                                           "6\0"
                                                           "5\0)\0"s,
        Host::VBScript);
    ASSERT_EQ(wide.replaced.size(), 1u);
    EXPECT_EQ(wide.replaced[0].line, 2u);
    EXPECT_EQ(wide.replaced[0].column, 2u);
    EXPECT_EQ(wide.replaced[0].offset, 8u);
    EXPECT_EQ(wide.replaced[0].length, 14u);
    EXPECT_EQ(wide.replaced[0].original, "Chr(65)");
}

TEST(Rewrite, HostFromTheText)
{
    check({
        {"PowerShell patterns", Host::Unknown, "$a = [char]72 + [char]105; # it's",
            "$a = 'Hi'; # it's"},
        {"a pattern shared takes the text's language", Host::Unknown,
            "x = Chr(72) & Chr(105)\ny = Chr(72) + Chr(34)", "x = \"Hi\"\ny = \"H\"\"\""},
    });
}

// A chain of tens of thousands of calls and more is merged in pieces, each still one operand of the
// same joiner, so the text is what the chain was.
TEST(Rewrite, LongChainIsMergedInPieces)
{
    const size_t calls = (size_t(1) << 16) * 2 + 3;
    std::string script;
    for (size_t i = 0; i < calls; ++i)
        script += i ? "&Chr(72)" : "Chr(72)";
    const rewrite::Rewritten out = rewrite::rewriteScript(script, Host::VBScript, false);
    EXPECT_EQ(out.text.find("Chr"), std::string::npos);
    std::string text;
    std::string between;
    bool inside = false;
    for (const char c : out.text) {
        if (c == '"')
            inside = !inside;
        else
            (inside ? text : between) += c;
    }
    EXPECT_EQ(text, std::string(calls, 'H'));
    EXPECT_EQ(between, std::string(between.size(), '&'));
    EXPECT_LT(out.count, 10u);
}

} // namespace
