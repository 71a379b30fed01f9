// Finding code arrays in the shapes real samples use, and not in the text around them.
#include "core/extract/CodeArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Arrays = std::vector<std::vector<int64_t>>;

// Feeds short samples of script, SQL and prose to findCodeArrays and compares the numbers it finds
// with those expected. Most tests are tables passed to check, which calls codesOf to keep the
// codes and drop the positions; Positions looks at the range separately. Rows that expect nothing
// matter as much as the others, because they hold the line between real code arrays and
// subscripts, dates, addresses or plain text.
Arrays codesOf(std::u16string_view text)
{
    Arrays out;
    for (const extract::CodeArray& array : extract::findCodeArrays(text))
        out.push_back(array.codes);
    return out;
}

// One sample and the arrays expected from it, in text order; an empty list means that nothing may
// be found.
struct Row {
    const char* name;
    std::u16string_view text;
    Arrays arrays;
};

// Runs all rows even after a failure, with the row's name in the message.
void check(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(codesOf(row.text), row.arrays);
    }
}

// A named call counts from one code on, provided its arguments are whole-number constants. Sums,
// products, signs and parentheses are worked out: -(2*-3)*(10+2) is 6*12, so 72. A variable, a
// function, a fraction or an operator outside that set rejects the whole call instead of giving
// part of it.
TEST(CodeArrays, Calls)
{
    check({
        {"fromCharCode", u"eval(String.fromCharCode(72, 105));", {{72, 105}}},
        {"fromCharCode in any case, one code", u"string.FROMCHARCODE(10)", {{10}}},
        {"fromCharCode by subscript",
            u"String['fromCharCode'](72,105)+String[\"fromCharCode\"](33)", {{72, 105, 33}}},
        {"PowerShell char array", u"-join [char[]](72,105)", {{72, 105}}},
        {"PowerShell char array of an @()", u"[CHAR[]]@(0x48, 0x69)", {{72, 105}}},
        {"MySQL CHAR with several codes", u"SELECT CHAR(72,105)", {{72, 105}}},
        {"Array()", u"a = Array(72, 105)", {{72, 105}}},
        {"a space before the parenthesis", u"x = Chr (10)", {{10}}},
        {"VB hex with the Long suffix", u"ChrW(&H48&) & ChrW(&h69)", {{72, 105}}},
        {"constant arithmetic", u"Chr(79+1)&Chr(5183-5111)&Chr(-(2*-3)*(10+2))", {{80, 72, 72}}},
        {"a variable makes it no array", u"Chr(c1 & 31)", {}},
        {"a function makes it no array", u"Chr(Asc(\"A\") + 1)", {}},
        {"division, Xor and ^ are not worked out", u"Chr(144/2) Chr(72 Xor 1) Chr(2^6)", {}},
        {"a fraction is no code", u"String.fromCharCode(72.5)", {}},
        {"no arguments", u"Chr()", {}},
        {"only whole words", u"mychr(72) chrx(72)", {}},
        {"a name without a call", u"char c = 'x'; String.fromCharCode.apply(null, x)", {}},
        {"a code too large for 64 bits", u"Chr(99999999999999999999)", {}},
        {"codes outside a byte are kept", u"ChrW(8364)", {{8364}}},
    });
}

// Calls and casts linked by a joiner merge into one array, so Chr(72) & Chr(105) gives one array
// of two codes. Anything else between them ends the array, and the next call starts a new one. A
// cast binds to the number right after it: [char]79+1 yields 79, not 80.
TEST(CodeArrays, Chains)
{
    check({
        {"VB &", u"s = Chr(72) & Chr(105)", {{72, 105}}},
        {"no spaces, mixed names", u"Chr(72)&ChrW(105)&ChrB(33)&Chr$(10)", {{72, 105, 33, 10}}},
        {"SQL +", u"CHAR(72)+CHAR(105)", {{72, 105}}},
        {"Oracle ||", u"chr(72) || chr(105)||CHR(33)", {{72, 105, 33}}},
        {"PHP .", u"echo chr(72).chr(105);", {{72, 105}}},
        {"PowerShell casts", u"[char]72+[Char]0x69 + [CHAR](30+3)", {{72, 105, 33}}},
        {"C casts", u"s = \"\" + (char)72 + (char)(0x69);", {{72, 105}}},
        {"fromCharCode calls joined", u"String.fromCharCode(72,101)+String.fromCharCode(121)",
            {{72, 101, 121}}},
        {"over a VB line continuation", u"x = Chr(72) & _\r\n    Chr(105) _\n  & Chr(33)",
            {{72, 105, 33}}},
        {"a variable breaks the chain", u"Chr(72) & x & Chr(105)", {{72}, {105}}},
        {"a non-constant call breaks the chain", u"Chr(72) & Chr(x) & Chr(105)", {{72}, {105}}},
        {"a cast takes one number, not a sum", u"[char]79+1", {{79}}},
        {"&& is no joiner", u"Chr(72) && Chr(105)", {{72}, {105}}},
        {"Array does not chain", u"Array(1, 2) & Chr(3)", {{1, 2}, {3}}},
    });
}

// Brackets and braces need more than their shape: what stands before them decides whether they are
// an array, a subscript or a repeat count. Unlike a named call, a bracket pair with one number is
// not enough.
TEST(CodeArrays, Literals)
{
    check({
        {"brackets after =", u"var a = [72, 105];", {{72, 105}}},
        {"brackets after ( and ,", u"f([72,105]); g(null, [0x48,0x69])", {{72, 105}, {72, 105}}},
        {"brackets after a keyword", u"for c in[105,100]: print(chr(c))", {{105, 100}}},
        {"braces", u"byte b[] = {72, 105, 33,};", {{72, 105, 33}}},
        {"typed array initialisers",
            u"new byte[]{72,105} new byte[2] { 0x48, 0x69 } New Byte() {72, 105} []byte{72, 105}",
            {{72, 105}, {72, 105}, {72, 105}, {72, 105}}},
        {"subscripts", u"x[0] $s[4,24,25] a[1][2,3] f(x)[4,5] \"ab\"[0,1]", {}},
        {"one code in brackets is no array", u"x = [72]", {}},
        {"regular expression repeats", u"/\\d{2,4}[a-z]{1,3}.{2,5}(ab){2,3}/", {}},
        {"a format item", u"String.Format(\"{0,10}\", x)", {}},
        {"a block is no array", u"if (a) {f(1, 2)}", {}},
    });
}

// With no call or bracket to vouch for them, numbers need a minimum count: eight in decimal, three
// in hex. An element such as 0x40+8 mixes the two and does not count as hex, so its list of three
// is too short. A number beyond the last character, or the start of a date, ends the list; in
// 1,2,3,4,5,6,7,2023-01-05 that leaves seven, one too few.
TEST(CodeArrays, BareLists)
{
    check({
        {"eight decimal codes", u"log: 72,101,108,108,111,32,119,111 end",
            {{72, 101, 108, 108, 111, 32, 119, 111}}},
        {"over line breaks", u"72,\n101, 108,\r\n108,111 , 32,119,111,",
            {{72, 101, 108, 108, 111, 32, 119, 111}}},
        {"seven are too few", u"72,101,108,108,111,32,119", {}},
        {"three 0x codes", u"0x48, 0x65, 0x6c", {{72, 101, 108}}},
        {"0x codes with spaces only", u"0x48 0x65\n0x6c", {{72, 101, 108}}},
        {"&H codes", u"&H48,&H65,&H6C", {{72, 101, 108}}},
        {"two 0x codes are too few", u"0x48, 0x65 then 7", {}},
        {"an aliased call", u"x(97,108,101,114,116,40,49,41)",
            {{97, 108, 101, 114, 116, 40, 49, 41}}},
        {"an aliased call below the count", u"x(97,108,101)", {}},
        {"parentheses with hex arithmetic", u"(0x40+0x8,0x65,-(-0x6c))", {{72, 101, 108}}},
        {"decimal arithmetic is no hex code", u"(0x40+8,0x65,0x6c)", {}},
        {"a long hex blob", u"$b = 0x7300650074002d0069007400650006d", {}},
        {"a blob that fits is one number", u"0x73006500", {}},
        {"memory addresses", u"at 0x00401000 0x00401004 0x0040100c", {}},
        {"a code past every character", u"72,101,108,108,111,32,119,99999999", {}},
        {"codes outside a byte still count", u"72,101,108,108,111,32,119,300",
            {{72, 101, 108, 108, 111, 32, 119, 300}}},
        {"prose", u"In 2019, 3 of 12 hosts, 45 users and 7 admins saw 1,024 errors.", {}},
        {"dates and times", u"2023-01-05, 2023-01-06, 2023-01-07, 12/05/2023, 12:30:45, 1,2,3", {}},
        {"version numbers", u"1.2.3.4, 10.0.19041.1, 5.1.2, 6.3.9600.16384, 1.0, 2.0, 3.0, 4.0",
            {}},
        {"digits inside words", u"md5 a1,b2,c3,d4,e5,f6,g7,h8 x86,x64", {}},
        {"dates in a bare list make it end", u"1,2,3,4,5,6,7,2023-01-05", {}},
    });
}

TEST(CodeArrays, Nested)
{
    check({
        {"a call inside an unknown call", u"Execute(Chr(72)&Chr(105))", {{72, 105}}},
        {"arrays in order", u"a=[1,2]; b=Chr(3); c=String.fromCharCode(4,5)",
            {{1, 2}, {3}, {4, 5}}},
        {"a call inside a subscript", u"x[String.fromCharCode(65)]", {{65}}},
        {"deep parentheses are no code",
            std::u16string(200, u'(') + u"1" + std::u16string(200, u')'), {}},
        {"64 groups in a call are a code",
            u"Chr(" + std::u16string(64, u'(') + u"72" + std::u16string(64, u')') + u")", {{72}}},
        {"65 are none",
            u"Chr(" + std::u16string(65, u'(') + u"72" + std::u16string(65, u')') + u")", {}},
        {"an array after unclosed nesting",
            [] {
                std::u16string text;
                for (int i = 0; i < 100; ++i)
                    text += u"(1+";
                return text + u" Chr(65) (2, (3";
            }(),
            {{65}}},
        {"a list after a variable", u"decode(key, 72,101,108,108,111,32,119,111)",
            {{72, 101, 108, 108, 111, 32, 119, 111}}},
        {"nothing at all", u"", {}},
    });
}

TEST(CodeArrays, Positions)
{
    const std::u16string_view text = u"s = Chr(72) & Chr(105) ' done";
    const std::vector<extract::CodeArray> arrays = extract::findCodeArrays(text);
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_EQ(text.substr(arrays[0].begin, arrays[0].end - arrays[0].begin), u"Chr(72) & Chr(105)");
    ASSERT_EQ(arrays[0].items.size(), 2u);
    EXPECT_EQ(arrays[0].items[1].begin, 14u);
    EXPECT_EQ(arrays[0].items[1].end, 22u);
}

// String's methods start at the receiver however it is written; another receiver is not taken.
TEST(CodeArrays, FromCharCodeStartsAtString)
{
    const struct {
        std::string_view text;
        std::string_view expression;
    } cases[] = {
        {"x = String.fromCharCode(72)", "String.fromCharCode(72)"},
        {"x = String \t. fromCharCode (72)", "String \t. fromCharCode (72)"},
        {"x=String['fromCharCode'](72)", "String['fromCharCode'](72)"},
        {"x = string.FROMCODEPOINT(72)", "string.FROMCODEPOINT(72)"},
        {"x = MyString.fromCharCode(72)", "fromCharCode(72)"},
        {"x = s.fromCharCode(72)", "fromCharCode(72)"},
        {"String\n.fromCharCode(72)", "fromCharCode(72)"},
        {"String.fromCharCode(72) + String . fromCharCode(105)",
            "String.fromCharCode(72) + String . fromCharCode(105)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<extract::CodeArray> arrays = extract::findCodeArrays(c.text);
        ASSERT_EQ(arrays.size(), 1u);
        EXPECT_EQ(c.text.substr(arrays[0].begin, arrays[0].end - arrays[0].begin), c.expression);
    }
    const std::vector<extract::CodeArray> chain =
        extract::findCodeArrays(std::string_view("String.fromCharCode(72)+String.fromCharCode(9)"));
    ASSERT_EQ(chain.size(), 1u);
    ASSERT_EQ(chain[0].items.size(), 2u);
    EXPECT_EQ(chain[0].items[0].begin, 0u);
    EXPECT_EQ(chain[0].items[1].begin, 24u);
}

// What the JSON output tells of each array: kind, language, line and column.
TEST(CodeArrays, Facts)
{
    struct Fact {
        const char* name;
        std::string_view text;
        extract::Kind kind;
        std::string_view language;
        size_t line;
        size_t column;
    };
    using extract::Kind;
    const Fact facts[] = {
        {"fromCharCode is JavaScript, from String on", "eval(String.fromCharCode(72, 105))",
            Kind::Call, "javascript", 1, 6},
        {"a chain of Chr and & is VBScript", "x = Chr(72) & Chr(105)", Kind::Chain, "vbscript", 1,
            5},
        {"Chr alone tells no language", "Chr(72)", Kind::Call, "", 1, 1},
        {"Chr and . is PHP", "echo chr(72).chr(105);", Kind::Chain, "php", 1, 6},
        {"Chr and || is SQL", "\n\nchr(72) || chr(105)", Kind::Chain, "sql", 3, 1},
        {"CHAR and + is SQL", "CHAR(72)+CHAR(105)", Kind::Chain, "sql", 1, 1},
        {"ChrW is VBScript", "ChrW(8364)", Kind::Call, "vbscript", 1, 1},
        {"[char] is PowerShell", "[char]72+[char]105", Kind::Chain, "powershell", 1, 1},
        {"(char) is C-like, no one language", "(char)72", Kind::Call, "", 1, 1},
        {"Array()", "a = Array(72, 105)", Kind::Array, "vbscript", 1, 5},
        {"@()", "$a = @(72, 105)", Kind::Array, "powershell", 1, 6},
        {"[char[]]", "-join [char[]](72,105)", Kind::Array, "powershell", 1, 7},
        {"brackets", "var a = [72, 105];", Kind::Literal, "", 1, 9},
        {"braces", "byte b[] = {72, 105};", Kind::Literal, "", 1, 12},
        {"a bare list", "log 72,101,108,108,111,32,119,111", Kind::BareList, "", 1, 5},
        {"a list in parentheses", "(72,101,108,108,111,32,119,111)", Kind::BareList, "", 1, 1},
        {"CR LF, a lone CR and LF each end a line", "a\r\nb\rc\nd = [1,2]", Kind::Literal, "", 4,
            5},
        {"a UTF-8 character counts one", "\xC3\xA9\xE2\x82\xAC = [1,2]", Kind::Literal, "", 1, 6},
        {"each byte that is no UTF-8 counts one", "\xE2\x82 \xFF = [1,2]", Kind::Literal, "", 1, 8},
    };
    for (const Fact& fact : facts) {
        SCOPED_TRACE(fact.name);
        const std::vector<extract::CodeArray> arrays = extract::findCodeArrays(fact.text);
        ASSERT_EQ(arrays.size(), 1u);
        EXPECT_EQ(arrays[0].kind, fact.kind);
        EXPECT_EQ(extract::languageName(arrays[0].language), fact.language);
        EXPECT_EQ(arrays[0].line, fact.line);
        EXPECT_EQ(arrays[0].column, fact.column);
    }
    // In UTF-16 a surrogate pair is one character.
    const std::vector<extract::CodeArray> wide =
        extract::findCodeArrays(u"\U0001F600 \r\n\U0001F600 = [1,2]");
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].line, 2u);
    EXPECT_EQ(wide[0].column, 5u);
    EXPECT_EQ(wide[0].begin, 10u);
    EXPECT_EQ(extract::kindName(wide[0].kind), "literal");
}

// Bytes are scanned as they stand: NUL, bytes that are no UTF-8, and the no-break space.
TEST(CodeArrays, Bytes)
{
    using namespace std::string_view_literals;
    struct Case {
        const char* name;
        std::string_view bytes;
        Arrays arrays;
    };
    const Case cases[] = {
        {"NUL bytes around", "\0\0Chr(72)\0[1,2]\0"sv, {{72}, {1, 2}}},
        {"not UTF-8", "\xFF\xFE\x80 Chr(72) \xC0"sv, {{72}}},
        {"a byte that is no UTF-8 is part of a word",
            "\xFF"
            "Chr(72)"sv,
            {}},
        {"a no-break space is a blank", "=\xC2\xA0[1,2]"sv, {{1, 2}}},
        {"a letter before brackets makes a subscript", "x\xC3\xA9[1,2]"sv, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arrays got;
        for (const extract::CodeArray& array : extract::findCodeArrays(c.bytes))
            got.push_back(array.codes);
        EXPECT_EQ(got, c.arrays);
    }
}

std::vector<extract::CodeArray> streamed(std::string_view bytes, size_t chunk)
{
    extract::ArrayStream stream;
    std::vector<extract::CodeArray> found;
    for (size_t at = 0; at < bytes.size(); at += chunk)
        stream.feed(bytes.substr(at, chunk), found);
    stream.finish(found);
    return found;
}

void expectSame(const std::vector<extract::CodeArray>& a, const std::vector<extract::CodeArray>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].begin, b[i].begin);
        EXPECT_EQ(a[i].end, b[i].end);
        EXPECT_EQ(a[i].line, b[i].line);
        EXPECT_EQ(a[i].column, b[i].column);
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_EQ(a[i].language, b[i].language);
        EXPECT_EQ(a[i].codes, b[i].codes);
        ASSERT_EQ(a[i].items.size(), b[i].items.size());
        for (size_t k = 0; k < a[i].items.size(); ++k)
            EXPECT_EQ(a[i].items[k].begin, b[i].items[k].begin);
    }
}

// The stream finds what the whole text gives, whatever the chunks: random text made of the
// pieces the patterns look at, cut at random.
TEST(CodeArrays, StreamMatchesWholeText)
{
    const char* pieces[] = {"Chr(", "ChrW(", "String.fromCharCode(", "[char]", "(char)", "Array(",
        "@(", "[char[]](", "72", "0x48", "&H48", "-", "+", "*", "(", ")", "[", "]", "{", "}", ",",
        ", ", " ", "\n", "\r\n", "\r", " _\n", "&", "||", ".", "x", "in", "=", "\xC2\xA0",
        "\xC3\xA9", "\xFF", std::string_view("\0", 1).data(), "1,2,3,4,5,6,7,8", "'", "\"", "1.2",
        "12:30"};
    std::mt19937 random(20240105);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const size_t length = random() % 400;
        for (size_t i = 0; i < length; ++i) {
            const char* piece = pieces[random() % std::size(pieces)];
            text += *piece == '\0' ? std::string(1, '\0') : std::string(piece);
        }
        const std::vector<extract::CodeArray> whole = extract::findCodeArrays(text);
        for (size_t chunk :
            {size_t(1), size_t(2), size_t(7), size_t(1 + random() % 64), text.size() + 1}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", chunks of " << chunk);
            expectSame(streamed(text, chunk), whole);
        }
    }
}

// A long expression is read on from where the window ran out: the same arrays, whether it ends
// as an array or turns out to be none (then its parts are arrays of their own).
TEST(CodeArrays, StreamGoesOnWithLongExpressions)
{
    const auto repeat = [](std::string_view unit, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += unit;
        return out;
    };
    const std::string cases[] = {
        "x = " + repeat("72,", 2000) + "105;",
        repeat("72,", 2000) + "105x",
        "s = " + repeat("0x48 ", 900) + "0x49",
        "String.fromCharCode(" + repeat("72, 1+2,", 1000) + "105)",
        "String.fromCharCode(" + repeat("72, 1+2,", 1000) + "x) + Chr(1)",
        "String.fromCharCode(" + repeat("72, 1+2,", 1000),
        "a = [" + repeat(" 72,\n", 1500) + "]",
        "(" + repeat("72,", 1500) + "-)",
        repeat("Chr(72) & ", 700) + "Chr(105)",
        repeat("Chr(72) & ", 700) + "Chr(x)",
        "Chr(1) & String.fromCharCode(" + repeat("72,", 1000) + "9) + Chr(2)",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::vector<extract::CodeArray> whole = extract::findCodeArrays(text);
        for (size_t chunk : {size_t(3), size_t(100), size_t(4099)})
            expectSame(streamed(text, chunk), whole);
    }
}

// Long inputs: the window is dropped behind, and a long array grows it only while it is read.
TEST(CodeArrays, StreamHoldsAWindow)
{
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += i % 3 ? "x = Chr(72) & ChrW(105)\r\n" : "[1, 2] \xC3\xA9 log line\n";
    text += "1";
    for (int i = 0; i < 300000; ++i)
        text += ",2";
    const std::vector<extract::CodeArray> whole = extract::findCodeArrays(text);
    extract::ArrayStream stream;
    std::vector<extract::CodeArray> found;
    size_t most = 0;
    for (size_t at = 0; at < text.size(); at += 65536) {
        stream.feed(std::string_view(text).substr(at, 65536), found);
        if (at < 4000000)
            most = std::max(most, stream.heldBytes());
    }
    stream.finish(found);
    expectSame(found, whole);
    EXPECT_LT(most, size_t(1) << 20);
    EXPECT_EQ(found.back().codes.size(), 300001u);

    // A run of ( is no expression: the window stays small however long the run.
    extract::ArrayStream parentheses;
    const std::string run(65536, '(');
    most = 0;
    for (int i = 0; i < 64; ++i) {
        parentheses.feed(run, found);
        most = std::max(most, parentheses.heldBytes());
    }
    EXPECT_LT(most, size_t(1) << 20);

    // Nor is one code's expression of megabytes: it is no code, and it is not held.
    for (const char* op : {"+", "*"}) {
        extract::ArrayStream sum;
        std::vector<extract::CodeArray> none;
        std::string terms;
        for (int i = 0; i < 32768; ++i)
            terms += std::string("1") + op;
        most = 0;
        sum.feed("x = Chr(", none);
        for (int i = 0; i < 64; ++i) {
            sum.feed(terms, none);
            most = std::max(most, sum.heldBytes());
        }
        sum.feed("1) & Chr(72)", none);
        sum.finish(none);
        EXPECT_LT(most, size_t(4) << 20) << op;
        ASSERT_EQ(none.size(), 1u) << op;
        EXPECT_EQ(none[0].codes, std::vector<int64_t>{72}) << op;
    }
}

// Told to spill, a stream holds an expression of millions of codes in temporary files: the same
// arrays as the whole text gives, little memory, and no file left behind.
TEST(CodeArrays, StreamSpillsALongExpression)
{
    char folder[] = "/tmp/spill-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    setenv("TMPDIR", folder, 1);
    const auto repeat = [](std::string_view unit, size_t bytes) {
        std::string out;
        while (out.size() < bytes)
            out += unit;
        return out;
    };
    const size_t size = extract::ByteWindow::kInMemory + (size_t(1) << 20);
    const std::string cases[] = {
        // A code past 255 after a million that fit in a byte.
        "x = " + repeat("72,105,", size) + "300,33 ' done\nChr(1)",
        // A list that is no array at its very end: its numbers are read again, as a bare list.
        "a = [" + repeat("72, ", size) + "x]; b = [1, 2]",
        "s = " + repeat("Chr(72) & ", size) + "Chr(33)\r\nt = Chr(2)",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 12));
        const std::vector<extract::CodeArray> whole = extract::findCodeArrays(text);
        extract::ArrayStream stream(extract::ArrayStream::Spill::Yes);
        std::vector<extract::CodeArray> found;
        size_t most = 0;
        for (size_t at = 0; at < text.size(); at += 65536) {
            stream.feed(std::string_view(text).substr(at, 65536), found);
            most = std::max(most, stream.heldBytes());
        }
        stream.finish(found);
        EXPECT_LE(most, extract::ByteWindow::kInMemory + 65536);
        ASSERT_EQ(found.size(), whole.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].begin, whole[i].begin);
            EXPECT_EQ(found[i].end, whole[i].end);
            EXPECT_EQ(found[i].line, whole[i].line);
            EXPECT_EQ(found[i].column, whole[i].column);
            EXPECT_EQ(found[i].kind, whole[i].kind);
            std::vector<int64_t> codes = found[i].codes;
            if (found[i].manyCodes)
                found[i].manyCodes->read(0, SIZE_MAX, codes);
            EXPECT_EQ(found[i].codeCount(), whole[i].codes.size());
            EXPECT_EQ(codes, whole[i].codes);
        }
        EXPECT_TRUE(found.front().manyCodes);
    }
    EXPECT_EQ(rmdir(folder), 0) << "a temporary file was left behind";
    if (saved)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// The depth rule, worked out plainly: what an item at depth 0 is, or nothing.
struct PlainItem {
    std::string_view text;
    size_t at = 0;

    std::optional<int64_t> expression(int depth)
    {
        std::optional<int64_t> left = term(depth);
        while (left && at < text.size() && (text[at] == '+' || text[at] == '-')) {
            const char op = text[at++];
            const std::optional<int64_t> right = term(depth);
            int64_t value = 0;
            if (!right ||
                (op == '+' ? __builtin_add_overflow(*left, *right, &value)
                           : __builtin_sub_overflow(*left, *right, &value)))
                return std::nullopt;
            left = value;
        }
        return left;
    }
    std::optional<int64_t> term(int depth)
    {
        std::optional<int64_t> left = unary(depth);
        while (left && at < text.size() && text[at] == '*') {
            ++at;
            const std::optional<int64_t> right = unary(depth);
            int64_t value = 0;
            if (!right || __builtin_mul_overflow(*left, *right, &value))
                return std::nullopt;
            left = value;
        }
        return left;
    }
    std::optional<int64_t> unary(int depth)
    {
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            const bool minus = text[at++] == '-';
            if (depth >= 64)
                return std::nullopt;
            const std::optional<int64_t> operand = unary(depth + 1);
            return operand && minus ? std::optional<int64_t>(-*operand) : operand;
        }
        if (at < text.size() && text[at] == '(') {
            ++at;
            if (depth >= 64)
                return std::nullopt;
            const std::optional<int64_t> inner = expression(depth + 1);
            if (!inner || at >= text.size() || text[at] != ')')
                return std::nullopt;
            ++at;
            return inner;
        }
        if (at < text.size() && text[at] >= '1' && text[at] <= '9')
            return text[at++] - '0';
        return std::nullopt;
    }
};

std::string nesting(std::mt19937& random, int depth)
{
    const unsigned pick = depth > 30 ? 0 : random() % 10;
    if (pick < 2)
        return std::string(1, char('1' + random() % 9));
    if (pick < 5)
        return "(" + nesting(random, depth + 1) + ")";
    if (pick < 6)
        return (random() % 2 ? "-" : "+") + nesting(random, depth + 1);
    if (pick < 7)
        return std::string(size_t(random() % 30), '(') + "1";
    return nesting(random, depth) + "+-*"[random() % 3] + nesting(random, depth);
}

// Nesting near the depth limit, met first at other depths by the steps before: the list at the
// last `(` holds the codes the plain rule gives, or is no array when its first item is too deep.
TEST(CodeArrays, NestingAtTheDepthLimit)
{
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        const size_t around = 40 + random() % 30;
        const std::string first =
            std::string(around, '(') + nesting(random, 0) + std::string(around, ')');
        const size_t opening = random() % 70;
        const std::string text = std::string(opening + 1, '(') + first + ",1,2,3,4,5,6,7)";
        PlainItem plain{first};
        std::optional<int64_t> code = plain.expression(0);
        if (plain.at != first.size() || (code && (*code < 0 || *code > 0x10FFFF)))
            code.reset();
        SCOPED_TRACE(text);
        bool seen = false;
        for (const extract::CodeArray& array : extract::findCodeArrays(std::string_view(text)))
            if (array.begin == opening) {
                seen = true;
                ASSERT_TRUE(code);
                EXPECT_EQ(array.codes, (std::vector<int64_t>{*code, 1, 2, 3, 4, 5, 6, 7}));
            }
        EXPECT_EQ(seen, code.has_value());
    }
}

TEST(CodeArrays, JoinCodes)
{
    EXPECT_EQ(extract::joinCodes({72, -1, 300, 0, INT64_MIN, INT64_MAX}, u", "),
        u"72, -1, 300, 0, -9223372036854775808, 9223372036854775807");
    EXPECT_EQ(extract::joinCodes({}, u","), u"");
}

} // namespace
