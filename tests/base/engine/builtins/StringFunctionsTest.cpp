// The string built-ins: values, result subtypes, Null handling, argument errors and length limits.
#include "tests/base/engine/EvalHarness.h"

#include <gtest/gtest.h>

namespace script::test {
namespace {

// Chr and Asc go through the Windows-1252 byte, ChrW and AscW through the UTF-16 code unit. So the
// euro sign is 128 to Asc but 8364 to AscW, and a character without a byte gives 63, the question
// mark. AscW returns a signed Integer, which makes U+FFFF -1, and ChrW accepts -32768 to 65535 so
// that such a number converts back. Asc of the number 65 reads the text "65" and gives 54, the
// code of "6". AscB of U+20AC is its low byte, AC or 172.
const std::vector<CallRow> kCharacterCodeRows = {
    {"Chr of ASCII", u"Chr", {integer(65)}, "String \"A\""},
    {"Chr of 128 is the euro sign", u"Chr", {integer(128)}, "String \"\\u20AC\""},
    {"Chr of an undefined byte keeps its number", u"Chr", {integer(0x81)}, "String \"\\u0081\""},
    {"Chr of zero is NUL", u"Chr", {integer(0)}, "String \"\\u0000\""},
    {"Chr of 255", u"Chr", {integer(255)}, "String \"\\u00FF\""},
    {"Chr rounds half to even", u"Chr", {dbl(65.5)}, "String \"B\""},
    {"Chr reads a numeric text", u"Chr", {str(u"72")}, "String \"H\""},
    {"Chr above a byte", u"Chr", {integer(256)}, "Error 5"},
    {"Chr below zero", u"Chr", {integer(-1)}, "Error 5"},
    {"Chr of Null", u"Chr", {null()}, "Error 94"},
    {"ChrW of a code unit", u"ChrW", {integer(8364)}, "String \"\\u20AC\""},
    {"ChrW of a negative Integer wraps", u"ChrW", {integer(-1)}, "String \"\\uFFFF\""},
    {"ChrW above 65535", u"ChrW", {lng(65536)}, "Error 5"},
    {"ChrW below -32768", u"ChrW", {lng(-32769)}, "Error 5"},
    {"ChrB above a byte", u"ChrB", {integer(256)}, "Error 5"},
    {"Asc of ASCII", u"Asc", {str(u"Abc")}, "Integer 65"},
    {"Asc of the euro sign is its byte", u"Asc", {str(u"\u20AC")}, "Integer 128"},
    {"Asc of a character without a byte", u"Asc", {str(u"\u0100")}, "Integer 63"},
    {"Asc of a number reads its text", u"Asc", {integer(65)}, "Integer 54"},
    {"Asc of the empty text", u"Asc", {str(u"")}, "Error 5"},
    {"Asc of Null", u"Asc", {null()}, "Error 94"},
    {"AscW of the euro sign", u"AscW", {str(u"\u20AC")}, "Integer 8364"},
    {"AscW above 32767 is negative", u"AscW", {str(u"\uFFFF")}, "Integer -1"},
    {"AscB is the low byte", u"AscB", {str(u"\u20AC")}, "Integer 172"},
};

TEST(StringFunctions, CharacterCodesGoThroughWindows1252OrUtf16)
{
    checkCalls(stringBuiltins(), kCharacterCodeRows);
}

// Null as the text gives Null, while Null as a length or position is error 94. Lengths beyond the
// end are cut short, and a start beyond the end gives the empty text, but a start of 0 or a
// negative length is error 5. The byte forms see each character as its low byte followed by its
// high byte: U+4241 U+4443 is 41 42 43 44, and two bytes from the second are 42 43, which pair up
// as U+4342.
const std::vector<CallRow> kPartRows = {
    {"Len is a Long", u"Len", {str(u"abc")}, "Long 3"},
    {"Len of a number counts its text", u"Len", {dbl(-1.5)}, "Long 4"},
    {"Len of Empty", u"Len", {empty()}, "Long 0"},
    {"Len of Null is Null", u"Len", {null()}, "Null"},
    {"LenB counts bytes", u"LenB", {str(u"abc")}, "Long 6"},
    {"Left", u"Left", {str(u"abcdef"), integer(2)}, "String \"ab\""},
    {"Left longer than the text", u"Left", {str(u"ab"), integer(5)}, "String \"ab\""},
    {"Left of a number", u"Left", {lng(12345), integer(2)}, "String \"12\""},
    {"Left with a negative length", u"Left", {str(u"ab"), integer(-1)}, "Error 5"},
    {"Left of Null", u"Left", {null(), integer(1)}, "Null"},
    {"Left with a Null length", u"Left", {str(u"ab"), null()}, "Error 94"},
    {"Right", u"Right", {str(u"abcdef"), integer(2)}, "String \"ef\""},
    {"Right of nothing", u"Right", {str(u"ab"), integer(0)}, "String \"\""},
    {"Mid with a length", u"Mid", {str(u"abcdef"), integer(2), integer(3)}, "String \"bcd\""},
    {"Mid to the end", u"Mid", {str(u"abcdef"), integer(4)}, "String \"def\""},
    {"Mid with the length omitted", u"Mid", {str(u"abc"), integer(2), missing()}, "String \"bc\""},
    {"Mid past the end", u"Mid", {str(u"abc"), integer(5)}, "String \"\""},
    {"Mid from zero", u"Mid", {str(u"abc"), integer(0)}, "Error 5"},
    {"Mid with a negative length", u"Mid", {str(u"abc"), integer(1), integer(-1)}, "Error 5"},
    {"Mid of Null", u"Mid", {null(), integer(1)}, "Null"},
    {"Mid from Null", u"Mid", {str(u"abc"), null()}, "Error 94"},
    {"LeftB takes bytes", u"LeftB", {str(u"ab"), integer(2)}, "String \"a\""},
    {"RightB takes bytes", u"RightB", {str(u"ab"), integer(2)}, "String \"b\""},
    {"MidB takes bytes", u"MidB", {str(u"abc"), integer(3), integer(2)}, "String \"b\""},
    {"LeftB of one byte is the low byte", u"LeftB", {str(u"\u4241"), integer(1)}, "String \"A\""},
    {"RightB of one byte is the high byte", u"RightB", {str(u"\u4241"), integer(1)},
        "String \"B\""},
    {"MidB across characters pairs the bytes", u"MidB",
        {str(u"\u4241\u4443"), integer(2), integer(2)}, "String \"\\u4342\""},
    {"MidB past the end", u"MidB", {str(u"a"), integer(3)}, "String \"\""},
    {"Trim takes spaces only", u"Trim", {str(u"  \ta b  ")}, "String \"\\u0009a b\""},
    {"LTrim", u"LTrim", {str(u"  a  ")}, "String \"a  \""},
    {"RTrim", u"RTrim", {str(u"  a  ")}, "String \"  a\""},
    {"Trim of only spaces", u"Trim", {str(u"   ")}, "String \"\""},
    {"Trim of Null", u"Trim", {null()}, "Null"},
};

TEST(StringFunctions, LengthsAndPartsCountFromOne) { checkCalls(stringBuiltins(), kPartRows); }

// InStr takes its start as an optional first argument, so with two arguments both are texts, even
// when they are numbers. An empty needle is found at the start only if that lies within the text:
// 3 in "abc" gives 3, but 4 gives 0. For InStrRev the whole match must end by the start: in
// "abcabc" the "bc" at 5 runs to 6, so a start of 5 finds the one at 2. A start of -1 means the
// end. In binary order "a" (97) follows "B" (66), and text mode reverses that.
const std::vector<CallRow> kSearchRows = {
    {"InStr finds the first", u"InStr", {str(u"abcabc"), str(u"c")}, "Long 3"},
    {"InStr from a start", u"InStr", {integer(4), str(u"abcabc"), str(u"c")}, "Long 6"},
    {"InStr is binary by default", u"InStr", {str(u"abc"), str(u"C")}, "Long 0"},
    {"InStr with vbTextCompare", u"InStr", {integer(1), str(u"abc"), str(u"C"), integer(1)},
        "Long 3"},
    {"InStr of numbers reads their text", u"InStr", {integer(123), integer(2)}, "Long 2"},
    {"InStr in the empty text", u"InStr", {str(u""), str(u"a")}, "Long 0"},
    {"InStr of the empty text is the start", u"InStr", {integer(3), str(u"abc"), str(u"")},
        "Long 3"},
    {"InStr from beyond the end", u"InStr", {integer(5), str(u"abc"), str(u"a")}, "Long 0"},
    {"InStr from beyond the end for the empty text", u"InStr", {integer(5), str(u"abc"), str(u"")},
        "Long 0"},
    {"InStr from just past the end for the empty text", u"InStr",
        {integer(4), str(u"abc"), str(u"")}, "Long 0"},
    {"InStr from the last character for the empty text", u"InStr",
        {integer(3), str(u"abc"), str(u"")}, "Long 3"},
    {"InStrB from beyond the end for the empty text", u"InStrB",
        {integer(7), str(u"abc"), str(u"")}, "Long 0"},
    {"InStr from zero", u"InStr", {integer(0), str(u"abc"), str(u"a")}, "Error 5"},
    {"InStr from Null", u"InStr", {null(), str(u"abc"), str(u"a")}, "Error 94"},
    {"InStr for Null", u"InStr", {str(u"abc"), null()}, "Null"},
    {"InStr with an unknown compare", u"InStr", {integer(1), str(u"a"), str(u"a"), integer(2)},
        "Error 5"},
    {"InStrB counts bytes", u"InStrB", {str(u"ab"), str(u"b")}, "Long 3"},
    {"InStrRev finds the last", u"InStrRev", {str(u"abcabc"), str(u"bc")}, "Long 5"},
    {"InStrRev match must end by the start", u"InStrRev", {str(u"abcabc"), str(u"bc"), integer(5)},
        "Long 2"},
    {"InStrRev from a start, binary", u"InStrRev",
        {str(u"XXpXXpXXPXXP"), str(u"P"), integer(10), integer(0)}, "Long 9"},
    {"InStrRev of the empty text", u"InStrRev", {str(u"abc"), str(u"")}, "Long 3"},
    {"InStrRev from beyond the end", u"InStrRev", {str(u"abc"), str(u"a"), integer(4)}, "Long 0"},
    {"InStrRev from zero", u"InStrRev", {str(u"abc"), str(u"a"), integer(0)}, "Error 5"},
    {"InStrRev with vbTextCompare", u"InStrRev", {str(u"aXa"), str(u"x"), integer(-1), integer(1)},
        "Long 2"},
    {"InStrRev in Null", u"InStrRev", {null(), str(u"a")}, "Null"},
    {"StrComp is binary by default", u"StrComp", {str(u"a"), str(u"B")}, "Integer 1"},
    {"StrComp with vbTextCompare", u"StrComp", {str(u"a"), str(u"B"), integer(1)}, "Integer -1"},
    {"StrComp ignores case in text mode", u"StrComp",
        {str(u"\u00E9t\u00E9"), str(u"\u00C9T\u00C9"), integer(1)}, "Integer 0"},
    {"StrComp of a prefix", u"StrComp", {str(u"ab"), str(u"abc")}, "Integer -1"},
    {"StrComp with Null", u"StrComp", {null(), str(u"a")}, "Null"},
    {"StrComp with an unknown compare", u"StrComp", {str(u"a"), str(u"a"), integer(3)}, "Error 5"},
};

TEST(StringFunctions, SearchesAndComparisons) { checkCalls(stringBuiltins(), kSearchRows); }

// String takes its code modulo 256, so 321 becomes 65, the letter A, whereas Chr refuses 256. A
// start given to Replace also cuts the result: from 3, "abcabc" becomes "caxc", without its first
// two characters. A count of -1 means no limit, 0 changes nothing, and anything lower is error 5.
// Null is handled function by function: String, UCase and Escape return it, while Space,
// StrReverse and Replace give error 94. Unescape copies an incomplete or invalid escape unchanged.
const std::vector<CallRow> kBuildRows = {
    {"Space", u"Space", {integer(3)}, "String \"   \""},
    {"Space of a negative count", u"Space", {integer(-1)}, "Error 5"},
    {"Space of Null", u"Space", {null()}, "Error 94"},
    {"String repeats the first character", u"String", {integer(3), str(u"xy")}, "String \"xxx\""},
    {"String of a code", u"String", {integer(3), integer(65)}, "String \"AAA\""},
    {"String takes the code modulo 256", u"String", {integer(2), integer(321)}, "String \"AA\""},
    {"String reads a code as Chr does", u"String", {integer(1), integer(128)},
        "String \"\\u20AC\""},
    {"String of the empty text", u"String", {integer(2), str(u"")}, "Error 5"},
    {"String of a negative count", u"String", {integer(-1), str(u"a")}, "Error 5"},
    {"String of a Null count", u"String", {null(), str(u"a")}, "Null"},
    {"String of a Null character", u"String", {integer(2), null()}, "Null"},
    {"StrReverse", u"StrReverse", {str(u"abc")}, "String \"cba\""},
    {"StrReverse of Null", u"StrReverse", {null()}, "Error 94"},
    {"UCase keeps sharp s, maps accents", u"UCase", {str(u"stra\u00DFe \u00F1")},
        "String \"STRA\\u00DFE \\u00D1\""},
    {"UCase maps beyond the BMP", u"UCase", {str(u"\U00010428")}, "String \"\\uD801\\uDC00\""},
    {"LCase", u"LCase", {str(u"\u00C0B1")}, "String \"\\u00E0b1\""},
    {"UCase of a Boolean reads its text", u"UCase", {boolean(true)}, "String \"TRUE\""},
    {"UCase of Null", u"UCase", {null()}, "Null"},
    {"Replace every match", u"Replace", {str(u"abcabc"), str(u"b"), str(u"x")},
        "String \"axcaxc\""},
    {"Replace drops what precedes the start", u"Replace",
        {str(u"abcabc"), str(u"b"), str(u"x"), integer(3)}, "String \"caxc\""},
    {"Replace a count of matches", u"Replace",
        {str(u"abcabc"), str(u"b"), str(u"x"), integer(1), integer(1)}, "String \"axcabc\""},
    {"Replace with vbTextCompare", u"Replace",
        {str(u"aBcb"), str(u"b"), str(u"-"), integer(1), integer(-1), integer(1)},
        "String \"a-c-\""},
    {"Replace matches do not overlap", u"Replace", {str(u"aaa"), str(u"aa"), str(u"b")},
        "String \"ba\""},
    {"Replace of the empty text", u"Replace", {str(u"abc"), str(u""), str(u"x")}, "String \"abc\""},
    {"Replace with nothing removes", u"Replace", {str(u"abc"), str(u"b"), str(u"")},
        "String \"ac\""},
    {"Replace from beyond the end", u"Replace", {str(u"abc"), str(u"b"), str(u"x"), integer(4)},
        "String \"\""},
    {"Replace no times", u"Replace", {str(u"abc"), str(u"b"), str(u"x"), integer(1), integer(0)},
        "String \"abc\""},
    {"Replace in Null", u"Replace", {null(), str(u"a"), str(u"b")}, "Error 94"},
    {"Replace from zero", u"Replace", {str(u"abc"), str(u"b"), str(u"x"), integer(0)}, "Error 5"},
    {"Replace a count below -1", u"Replace",
        {str(u"abc"), str(u"b"), str(u"x"), integer(1), integer(-2)}, "Error 5"},
    {"Escape", u"Escape", {str(u"a b+/\u00E9\u20AC")}, "String \"a%20b+/%E9%u20AC\""},
    {"Unescape leaves broken escapes", u"Unescape", {str(u"a%20b%u20ac%zz%4")},
        "String \"a b\\u20AC%zz%4\""},
    {"Escape of Null", u"Escape", {null()}, "Null"},
};

TEST(StringFunctions, BuildingTexts) { checkCalls(stringBuiltins(), kBuildRows); }

// A count of 2 stops Split after one cut, so the last piece keeps its delimiters as "b,c", and a
// count of 0 gives no items. Splitting the empty text also gives no items, but an empty delimiter
// gives the whole text as one. Join and Filter read each item as text, so Filter for 2 returns the
// String "12" and not the Integer 12. Null in place of the array is error 94 for Filter, while a
// Null item is error 13 for Join.
const std::vector<CallRow> kArrayRows = {
    {"Split keeps empty pieces", u"Split", {str(u"a,b,,c"), str(u",")},
        "Array (String \"a\", String \"b\", String \"\", String \"c\")"},
    {"Split on spaces by default", u"Split", {str(u"a b")}, "Array (String \"a\", String \"b\")"},
    {"Split of the empty text", u"Split", {str(u"")}, "Array ()"},
    {"Split on the empty delimiter", u"Split", {str(u"abc"), str(u"")}, "Array (String \"abc\")"},
    {"Split leaves the rest in the last piece", u"Split", {str(u"a,b,c"), str(u","), integer(2)},
        "Array (String \"a\", String \"b,c\")"},
    {"Split into no pieces", u"Split", {str(u"a,b"), str(u","), integer(0)}, "Array ()"},
    {"Split with vbTextCompare", u"Split", {str(u"aXbxc"), str(u"x"), integer(-1), integer(1)},
        "Array (String \"a\", String \"b\", String \"c\")"},
    {"Split a count below -1", u"Split", {str(u"a"), str(u","), integer(-2)}, "Error 5"},
    {"Split of Null", u"Split", {null()}, "Error 94"},
    {"Join with a space by default", u"Join", {arrayOf({str(u"a"), str(u"b")})}, "String \"a b\""},
    {"Join reads numbers and Empty as text", u"Join",
        {arrayOf({integer(1), empty(), str(u"b")}), str(u"-")}, "String \"1--b\""},
    {"Join of no items", u"Join", {arrayOf({}), str(u",")}, "String \"\""},
    {"Join of a text", u"Join", {str(u"ab")}, "Error 13"},
    {"Join of a Null item", u"Join", {arrayOf({null()})}, "Error 13"},
    {"Filter keeps the matches", u"Filter",
        {arrayOf({str(u"Sunday"), str(u"Monday"), str(u"Saturday")}), str(u"S")},
        "Array (String \"Sunday\", String \"Saturday\")"},
    {"Filter keeps the others", u"Filter",
        {arrayOf({str(u"Sunday"), str(u"Monday"), str(u"Saturday")}), str(u"S"), boolean(false)},
        "Array (String \"Monday\")"},
    {"Filter with vbTextCompare", u"Filter",
        {arrayOf({str(u"aXb"), str(u"c")}), str(u"x"), boolean(true), integer(1)},
        "Array (String \"aXb\")"},
    {"Filter gives texts", u"Filter", {arrayOf({integer(1), integer(12)}), integer(2)},
        "Array (String \"12\")"},
    {"Filter of a text", u"Filter", {str(u"abc"), str(u"a")}, "Error 13"},
    {"Filter of Null", u"Filter", {null(), str(u"a")}, "Error 94"},
};

TEST(StringFunctions, SplitJoinAndFilter) { checkCalls(stringBuiltins(), kArrayRows); }

TEST(StringFunctions, LongTextsAskTheBudgetFirst)
{
    // Two of these and the default space between them make 121 characters, over the budget of 100,
    // although one alone would fit.
    const Value sixty = str(std::u16string(60, u'a'));
    // Each result would be longer than 100: twenty characters replaced by six each make 120, and
    // fifty accented letters escaped as three characters each make 150. Split is different: its
    // texts are empty, but ten commas make eleven pieces, and it is the array's own cost that
    // exceeds the budget, reported as error 7 instead of 14.
    const std::vector<CallRow> overBudget = {
        {"Space", u"Space", {integer(101)}, "Error 14"},
        {"String", u"String", {integer(101), str(u"a")}, "Error 14"},
        {"Replace growing the text", u"Replace",
            {str(std::u16string(20, u'a')), str(u"a"), str(u"123456")}, "Error 14"},
        {"Join", u"Join", {arrayOf({sixty, sixty})}, "Error 14"},
        {"Escape", u"Escape", {str(std::u16string(50, u'\u00E9'))}, "Error 14"},
        {"Split into many small pieces", u"Split", {str(std::u16string(10, u',')), str(u",")},
            "Error 7"},
    };
    for (const CallRow& row : overBudget) {
        // A context per row, so that what one call charges cannot make the next one fail.
        TestContext ctx;
        ctx.setBudget(100);
        EXPECT_EQ(describe(call(ctx, stringBuiltins(), row.function, row.args)), row.expected)
            << row.name;
    }

    TestContext ctx;
    ctx.setBudget(100);
    // With 101 refused above, this fixes the limit exactly: a text that uses the whole budget is
    // still allowed. Only the subtype's name is compared, which is enough to tell a String from an
    // Error.
    EXPECT_EQ(
        describe(call(ctx, stringBuiltins(), u"Space", {integer(100)})).substr(0, 6), "String")
        << "a text within the budget is built";
    // No budget is set here, so this shows that the default one also refuses a text of two billion
    // characters.
    TestContext fresh;
    EXPECT_EQ(describe(call(fresh, stringBuiltins(), u"String", {lng(2000000000), str(u"A")})),
        "Error 14");
}

// Needles longer than a few characters take the linear-time search; these rows hold it to the
// plain search's answers, overlapping matches included.
TEST(StringFunctions, LongNeedlesAreFoundLikeShortOnes)
{
    // The first 20 characters repeat "abc" and only the last one breaks the pattern, so a failed
    // match can overlap the beginning of a real one.
    const std::u16string needle = u"abcabcabcabcabcabcabd"; // 21 characters, self-overlapping
    // After "xx" comes a near miss, 20 matching characters and then "c" where "d" is needed. That
    // fills 23 characters, so the first match is at 24. It ends at 44, and "yy" puts the second
    // match at 47.
    const std::u16string hay = u"xx" + needle.substr(0, 20) + u"c" + needle + u"yy" + needle;
    const std::u16string as(40, u'a');
    // In the 40 letters above, this matches at each start from 1 to 21. The last is therefore 21,
    // and when the match must end by 30 it is 30 - 20 + 1 = 11.
    const std::u16string twentyAs(20, u'a');
    // In 25 letters and a "b", the match begins at 6, inside the run already compared, so a search
    // that skipped the whole failed stretch would miss it. Replace takes matches that do not
    // overlap: 41 letters are two runs of 20 and one letter left, "--a".
    const std::vector<CallRow> rows = {
        {"InStr after a near miss", u"InStr", {str(hay), str(needle)}, "Long 24"},
        {"InStr of a match that overlaps a near miss", u"InStr",
            {str(std::u16string(25, u'a') + u"b"), str(twentyAs + u"b")}, "Long 6"},
        {"InStr from past the first", u"InStr", {integer(25), str(hay), str(needle)}, "Long 47"},
        {"InStr of a needle that is not there", u"InStr", {str(hay), str(needle + u"!")}, "Long 0"},
        {"InStr in text mode", u"InStr",
            {integer(1), str(hay), str(u"ABCABCABCABCABCABCABD"), integer(1)}, "Long 24"},
        {"InStrRev takes the last of overlapping matches", u"InStrRev", {str(as), str(twentyAs)},
            "Long 21"},
        {"InStrRev within a start", u"InStrRev", {str(as), str(twentyAs), integer(30)}, "Long 11"},
        {"Replace takes matches left to right", u"Replace",
            {str(as + u"a"), str(twentyAs), str(u"-")}, "String \"--a\""},
        {"Split on a long delimiter", u"Split", {str(u"1" + needle + u"2"), str(needle)},
            "Array (String \"1\", String \"2\")"},
        {"Filter with a long value", u"Filter", {arrayOf({str(hay), str(as)}), str(needle)},
            "Array (String \"" + std::string(hay.begin(), hay.end()) + "\")"},
    };
    checkCalls(stringBuiltins(), rows);

    // A plain search would compare about 10^10 characters here.
    const std::u16string longHay(200000, u'a');
    // Only the last character differs from the text, the worst case for a search that starts over
    // at each position: it would compare 100,000 letters before each failure.
    const std::u16string longNeedle = std::u16string(100000, u'a') + u"b";
    TestContext ctx;
    EXPECT_EQ(
        describe(call(ctx, stringBuiltins(), u"InStr", {str(longHay), str(longNeedle)})), "Long 0");
}

// Long loops work in pieces of 64 Ki characters; these rows put a match, or a surrogate pair,
// astride the pieces' edges.
TEST(StringFunctions, PiecesOfWorkJoinUpAtTheirEdges)
{
    constexpr size_t kPiece = 64 << 10;
    // Puts before spaces ahead of middle, so middle starts at position before + 1 counted from
    // one. With kPiece - 1 spaces, a two-unit middle has its first unit at the end of one piece
    // and its second at the beginning of the next.
    auto around = [](size_t before, std::u16string_view middle) {
        return str(std::u16string(before, u' ') + std::u16string(middle) + u"  ");
    };
    const std::u16string deseret = u"\U00010428"; // a small letter outside the BMP
    // With kPiece at 65536, a match after kPiece - 1 spaces is at 65536 and one after kPiece
    // spaces at 65537. Starting at kPiece + 2 skips the first "ab" of "abab", which begins one
    // position earlier, and finds the second at 65539. The rows in text mode look for a capital
    // with its small letter outside the BMP, which works only if both halves of the surrogate pair
    // are folded together across the edge.
    const std::vector<CallRow> rows = {
        {"InStr of a match at the last start of a piece", u"InStr",
            {around(kPiece - 1, u"ab"), str(u"ab")}, "Long 65536"},
        {"InStr of a match at the first start of the next", u"InStr",
            {around(kPiece, u"ab"), str(u"ab")}, "Long 65537"},
        {"InStr from beyond the first piece", u"InStr",
            {lng(kPiece + 2), around(kPiece, u"abab"), str(u"ab")}, "Long 65539"},
        {"InStrRev of a match astride the last piece's start", u"InStrRev",
            {around(kPiece - 1, u"ab"), str(u"ab")}, "Long 65536"},
        {"InStrRev of a match in the piece before the last", u"InStrRev",
            {str(u"ab" + std::u16string(2 * kPiece, u' ')), str(u"ab")}, "Long 1"},
        {"InStrRev in text mode", u"InStrRev",
            {around(kPiece - 1, u"AB"), str(u"ab"), lng(-1), integer(1)}, "Long 65536"},
        {"InStr in text mode of a pair astride a piece's end", u"InStr",
            {integer(1), around(kPiece - 1, u"\U00010400"), str(deseret), integer(1)},
            "Long 65536"},
        {"InStr of a pair astride a piece's end", u"InStr",
            {around(kPiece - 1, u"\U00010400"), str(u"\U00010400")}, "Long 65536"},
    };
    checkCalls(stringBuiltins(), rows);

    TestContext ctx;
    // The pair occupies the last unit of the first piece and the first unit of the second, and the
    // "b" shows that work goes on correctly after it.
    const std::u16string text = std::u16string(kPiece - 1, u'a') + deseret + u"b";
    auto upper = call(ctx, stringBuiltins(), u"UCase", {str(text)});
    ASSERT_TRUE(upper.ok());
    // The escape \U takes exactly eight digits, so the final B is a letter of its own. Comparing
    // with == inside EXPECT_TRUE keeps a failure from printing 64 Ki characters.
    EXPECT_TRUE(upper.value().asString() == std::u16string(kPiece - 1, u'A') + u"\U00010400B");
    auto reversed = call(ctx, stringBuiltins(), u"StrReverse", {str(text)});
    ASSERT_TRUE(reversed.ok());
    // The expected text is reversed by code units, so the two halves of the surrogate pair change
    // places too. StrReverse does not keep a pair in order.
    std::u16string want(text.rbegin(), text.rend());
    EXPECT_TRUE(reversed.value().asString() == want);
    // The text has 131,077 letters: 65,538 pairs, which is kPiece + 2, and one letter left over. A
    // match lost or counted twice at an edge would change the length.
    auto replaced = call(ctx, stringBuiltins(), u"Replace",
        {str(std::u16string(2 * kPiece + 5, u'a')), str(u"aa"), str(u"b")});
    ASSERT_TRUE(replaced.ok());
    EXPECT_TRUE(replaced.value().asString() == std::u16string(kPiece + 2, u'b') + u"a");
}

// A cancel is seen within one piece of work even inside one call over a long text.
TEST(StringFunctions, LongCallsStopAtACancel)
{
    // 1 << 19 is 524,288 characters, eight pieces of 64 Ki, so a cancel can fall well inside a
    // call.
    constexpr size_t kLength = 1 << 19;
    const std::u16string as(kLength, u'a');
    const std::u16string spaces(kLength, u' ');
    // As many items as the long texts have characters, so Join and Filter are long through their
    // number of items and not through the length of one.
    const Value many = Value::array(Array(kLength, str(u"ab")));
    // With 21 characters it takes the search for long needles, while the needle "b" takes the
    // plain one. Both loops must notice a cancel.
    const std::u16string longNeedle = std::u16string(20, u'a') + u"b";
    // The rows reach the separate loops inside each function: binary and text mode, short and long
    // needles, no match and a match at every character, few pieces and many. Plain copies count as
    // well: Mid from 2 and Left of kLength - 1 each copy all but one character, and Trim has to
    // walk over long runs of spaces on both sides. A new loop over a text or an array needs a row
    // here.
    const std::vector<CallRow> rows = {
        {"InStr", u"InStr", {str(as), str(u"b")}, ""},
        {"InStr in text mode", u"InStr", {integer(1), str(as), str(u"B"), integer(1)}, ""},
        {"InStr of a long needle", u"InStr", {str(as), str(longNeedle)}, ""},
        {"InStr of a long needle in it", u"InStr", {str(as), str(as)}, ""},
        {"InStrB", u"InStrB", {str(as), str(u"b")}, ""},
        {"InStrRev", u"InStrRev", {str(as), str(u"b")}, ""},
        {"InStrRev in text mode", u"InStrRev", {str(as), str(u"B"), lng(-1), integer(1)}, ""},
        {"InStrRev of a long needle", u"InStrRev", {str(as), str(longNeedle)}, ""},
        {"StrComp", u"StrComp", {str(as), str(as)}, ""},
        {"StrComp in text mode", u"StrComp", {str(as), str(as), integer(1)}, ""},
        {"UCase", u"UCase", {str(as)}, ""},
        {"LCase", u"LCase", {str(as)}, ""},
        {"Replace of nothing there", u"Replace", {str(as), str(u"b"), str(u"c")}, ""},
        {"Replace of every character", u"Replace", {str(as), str(u"a"), str(u"bc")}, ""},
        {"Replace in text mode", u"Replace",
            {str(as), str(u"A"), str(u"b"), integer(1), lng(-1), integer(1)}, ""},
        {"Replace from a start", u"Replace", {str(as), str(u""), str(u"b"), integer(2)}, ""},
        {"Split into two", u"Split", {str(as + u"," + as), str(u",")}, ""},
        {"Split into many", u"Split", {str(as), str(u"a")}, ""},
        {"Split in text mode", u"Split", {str(as), str(u"B"), lng(-1), integer(1)}, ""},
        {"Join", u"Join", {many}, ""},
        {"Join of one long text", u"Join", {arrayOf({str(as)})}, ""},
        {"Filter", u"Filter", {many, str(u"b")}, ""},
        {"Filter in text mode", u"Filter", {many, str(u"B"), boolean(true), integer(1)}, ""},
        {"StrReverse", u"StrReverse", {str(as)}, ""},
        {"Space", u"Space", {lng(kLength)}, ""},
        {"String", u"String", {lng(kLength), str(u"x")}, ""},
        {"Escape", u"Escape", {str(spaces)}, ""},
        {"Unescape", u"Unescape", {str(as)}, ""},
        {"Trim", u"Trim", {str(spaces + u"a" + spaces)}, ""},
        {"RTrim", u"RTrim", {str(spaces)}, ""},
        {"Mid", u"Mid", {str(as), integer(2)}, ""},
        {"Left", u"Left", {str(as), lng(kLength - 1)}, ""},
        {"Right", u"Right", {str(as), lng(kLength - 1)}, ""},
        {"MidB", u"MidB", {str(as), integer(2)}, ""},
        {"LeftB", u"LeftB", {str(as), lng(kLength)}, ""},
    };
    checkCancelledHalfway(stringBuiltins(), rows, kLength);
}

// Rows that need the parser: 72 Xor 7 is 79, the letter O; an index may follow a call directly,
// and (1) picks the second piece; empty places between commas leave start and count at their
// defaults, so that the compare argument can still be given; a comma before the closing
// parenthesis counts as an omitted length. The last row shows that the budget also holds for a
// call made by a script.
const std::vector<EvalRow> kThroughEngineRows = {
    {"a decoding equation", u"Chr(72 Xor 7) & ChrW(&H20AC)", "String \"O\\u20AC\""},
    {"an element of a split", u"Split(\"a,b\", \",\")(1)", "String \"b\""},
    {"omitted arguments before the compare", u"Replace(\"aBcb\", \"b\", \"-\", , , vbTextCompare)",
        "String \"a-c-\""},
    {"an omitted last argument", u"Mid(\"abc\", 2, )", "String \"bc\""},
    {"the name in any letter case", u"ucase(\"x\") & LEN(\"ab\")", "String \"X2\""},
    {"a string too long for the budget", u"String(2000000000, \"A\")", "Error 14"},
};

TEST(StringFunctions, ThroughTheEngine) { checkEvaluations(kThroughEngineRows); }

} // namespace
} // namespace script::test
