// The conversion family through the engine: results, rounding, ranges and argument errors.
#include "tests/base/engine/EvalHarness.h"

using script::test::checkEvaluations;
using script::test::EvalRow;

// Runs conversion expressions, engine-level functions and Currency arithmetic through the
// evaluator and compares each outcome, value or error number, with a written form that includes
// the subtype. Most cases are table rows handed to checkEvaluations. One failure is also evaluated
// on an engine directly, because its message and source are not part of the rows' short form.
TEST(ConversionFunctions, BooleansKeepTheirBitsAndNumericTextsTheirNumber)
{
    // CByte(True) takes the low 8 bits of -1, which are 255, although CByte of the number -1
    // overflows in the next test. CDate tries a text such as "1.5" as a serial: one day and a half
    // after 1899-12-30 is noon on the 31st. "1/2/2003" is read month first.
    const EvalRow rows[] = {
        {"CBool of the written True", u"CBool(\"#TRUE#\")", "Boolean True"},
        {"CBool of the written False", u"CBool(\"#FALSE#\")", "Boolean False"},
        {"the written form in any case", u"CBool(\"#true#\")", "Boolean True"},
        {"half the written form", u"CBool(\"#TRUE\")", "Error 13"},
        {"the written form in logic", u"\"#TRUE#\" And True", "Boolean True"},
        {"CByte of True is its bits", u"CByte(True)", "Byte 255"},
        {"CByte of False", u"CByte(False)", "Byte 0"},
        {"CByte of a computed Boolean", u"CByte(1 = 1)", "Byte 255"},
        {"CInt of True is still -1", u"CInt(True)", "Integer -1"},
        {"CDate of a numeric text is a serial", u"CDate(\"1\")", "Date 1899-12-31"},
        {"CDate of zero text", u"CDate(\"0\")", "Date 1899-12-30"},
        {"CDate of a fractional text", u"CDate(\"1.5\")", "Date 1899-12-31 12:00:00"},
        {"CDate of a negative text", u"CDate(\"-1\")", "Date 1899-12-29"},
        {"CDate of a serial text out of range", u"CDate(\"1E10\")", "Error 6"},
        {"CDate of a date text is still a date", u"CDate(\"1/2/2003\")", "Date 2003-01-02"},
    };
    checkEvaluations(rows);
}

TEST(ConversionFunctions, ConvertWithTheLanguagesRules)
{
    // Rounding comes before the range check: CInt(32767.5) becomes 32768 and overflows. Ties go to
    // the even neighbour, so " 65.5 " and 66.5 both give 66. "&HFFFF" fits 16 bits and is read as
    // a signed Integer, hence -1. Currency counts units of 0.0001 in 64 bits, so ...5807 is the
    // largest amount and ...5808 is one unit too many; near that size doubles lie 0.125 apart, so
    // a detour through Double could not tell the two texts apart.
    const EvalRow rows[] = {
        {"CBool of a number", u"CBool(2)", "Boolean True"},
        {"CBool of zero", u"CBool(0)", "Boolean False"},
        {"CBool of True text", u"CBool(\"true\")", "Boolean True"},
        {"CBool of a number text", u"CBool(\"0\")", "Boolean False"},
        {"CBool of other text", u"CBool(\"yes\")", "Error 13"},
        {"CBool of Empty", u"CBool(Empty)", "Boolean False"},
        {"CByte rounds half to even", u"CByte(2.5)", "Byte 2"},
        {"CByte too large", u"CByte(256)", "Error 6"},
        {"CByte negative", u"CByte(-1)", "Error 6"},
        {"CCur keeps four decimals", u"CCur(1.23456)", "Currency 1.2346"},
        {"CCur of text", u"CCur(\"2.5\")", "Currency 2.5"},
        {"CCur too large", u"CCur(1E16)", "Error 6"},
        {"CCur of the largest amount as text", u"CCur(\"922337203685477.5807\")",
            "Currency 922337203685477.5807"},
        {"CCur of text past the largest amount", u"CCur(\"922337203685477.5808\")", "Error 6"},
        {"CCur of text rounds half to even", u"CCur(\"0.00025\") * 10000", "Currency 2"},
        {"CCur of text with an exponent", u"CCur(\"1.5E2\")", "Currency 150"},
        {"CDate of a serial", u"CDate(36526)", "Date 2000-01-01"},
        {"CDate of text", u"CDate(\"2003-01-02\")", "Date 2003-01-02"},
        {"CDate of other text", u"CDate(\"nonsense\")", "Error 13"},
        {"CDate out of range", u"CDate(1E10)", "Error 6"},
        {"CDbl of hex text", u"CDbl(\"&H10\")", "Double 16"},
        {"CDbl of text with spaces", u"CDbl(\" 1.5E1 \")", "Double 15"},
        {"CDbl of empty text", u"CDbl(\"\")", "Error 13"},
        {"CDbl of Empty", u"CDbl(Empty)", "Double 0"},
        {"CInt rounds half to even down", u"CInt(2.5)", "Integer 2"},
        {"CInt rounds half to even up", u"CInt(3.5)", "Integer 4"},
        {"CInt negative half", u"CInt(-0.5)", "Integer 0"},
        {"CInt overflow", u"CInt(32767.5)", "Error 6"},
        {"CInt of True", u"CInt(True)", "Integer -1"},
        {"CLng of text", u"CLng(\" 65.5 \")", "Long 66"},
        {"CLng of 66.5", u"CLng(66.5)", "Long 66"},
        {"CLng overflow", u"CLng(2147483648)", "Error 6"},
        {"CLng of hex text is 16-bit", u"CLng(\"&HFFFF\")", "Long -1"},
        {"CSng keeps seven digits", u"CSng(1/3)", "Single 0.33333334"},
        {"CSng overflow", u"CSng(1E39)", "Error 6"},
        {"CStr of Double", u"CStr(1/3)", "String \"0.333333333333333\""},
        {"CStr of large Double", u"CStr(1E20)", "String \"1E+20\""},
        {"CStr of Boolean", u"CStr(False)", "String \"False\""},
        {"CStr of Empty", u"CStr(Empty)", "String \"\""},
        {"CStr of Currency", u"CStr(CCur(3))", "String \"3\""},
        {"CStr of date", u"CStr(#1/2/2003 10:30:00 PM#)", "String \"1/2/2003 10:30:00 PM\""},
        {"Null in CInt", u"CInt(Null)", "Error 94"},
        {"Null in CStr", u"CStr(Null)", "Error 94"},
        {"Null in CBool", u"CBool(Null)", "Error 94"},
        {"array in CLng", u"CLng(Array(1))", "Error 13"},
        {"Nothing in CLng", u"CLng(Nothing)", "Error 91"},
        {"argument count", u"CStr(1, 2)", "Error 450"},
    };
    checkEvaluations(rows);
}

TEST(EngineFunctions, EvalVersionsRgbAndTheRestrictedMode)
{
    // RGB puts red in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121. Parts above 255 are
    // clamped, negative ones are refused. Eval hands on the inner error number unchanged. Creating
    // or getting an object fails with 429, while running statements, opening dialogs, GetRef and
    // LoadPicture give 70.
    const EvalRow rows[] = {
        {"Eval", u"Eval(\"72 Xor 7\")", "Integer 79"},
        {"Eval of a number", u"Eval(1 + 1)", "Integer 2"},
        {"Eval passes syntax errors on", u"Eval(\"1 +\")", "Error 1002"},
        {"Eval passes runtime errors on", u"Eval(\"1 / 0\")", "Error 11"},
        {"Eval of Null", u"Eval(Null)", "Null"},
        {"engine name", u"ScriptEngine()", "String \"VBScript\""},
        {"major version", u"ScriptEngineMajorVersion", "Long 5"},
        {"minor version", u"ScriptEngineMinorVersion", "Long 8"},
        {"build version", u"ScriptEngineBuildVersion > 0", "Boolean True"},
        {"RGB", u"RGB(1, 2, 3)", "Long 197121"},
        {"RGB clamps above 255", u"RGB(300, 0, 0)", "Long 255"},
        {"RGB rejects negatives", u"RGB(-1, 0, 0)", "Error 5"},
        {"RGB with Null", u"RGB(Null, 0, 0)", "Error 94"},
        {"Array builds a Variant array", u"Array(1, \"a\")", "Array (Integer 1, String \"a\")"},
        {"CreateObject", u"CreateObject(\"Scripting.FileSystemObject\")", "Error 429"},
        {"GetObject", u"GetObject(, \"Word.Application\")", "Error 429"},
        {"Execute", u"Execute(\"x = 1\")", "Error 70"},
        {"ExecuteGlobal", u"ExecuteGlobal(\"x = 1\")", "Error 70"},
        {"GetRef", u"GetRef(\"f\")", "Error 70"},
        {"LoadPicture", u"LoadPicture(\"c:\\a.bmp\")", "Error 70"},
        {"MsgBox", u"MsgBox(\"hi\")", "Error 70"},
        {"InputBox", u"InputBox(\"name?\")", "Error 70"},
    };
    checkEvaluations(rows);
    // A separate engine gives access to the whole error object.
    auto engine = script::test::makeEngine();
    auto r = engine->eval(u"CreateObject(\"WScript.Shell\")").result;
    // Must hold before error() is read below.
    ASSERT_FALSE(r.ok());
    // The message quotes the requested class name, so it has to be built for each call.
    EXPECT_EQ(script::test::narrow(r.error().description),
        "ActiveX component can't create object: 'WScript.Shell'");
    EXPECT_EQ(script::test::narrow(r.error().source), "Microsoft VBScript runtime error");
}

TEST(ConversionFunctions, CurrencyRoundsHalfToEvenWhereverItLosesDecimals)
{
    // Results are rounded in units of 0.0001. 0.0003 * 0.5 is 1.5 units and goes to 2, while
    // 0.0001 * 0.5 is half a unit and goes to 0. Just above the tie, 0.5001 units goes to 1.
    // Negative amounts mirror this, so -1.5 units gives -2. Round follows the same rule at its own
    // digit: 1.25 gives 1.2 and 1.35 gives 1.4, both exact ties because Currency holds them as
    // whole units.
    const EvalRow rows[] = {
        {"a product's half unit down to even", u"CCur(0.0001) * CCur(0.5)", "Currency 0"},
        {"a product's half unit up to even", u"CCur(0.0003) * CCur(0.5)", "Currency 0.0002"},
        {"a negative product's half unit", u"CCur(-0.0003) * CCur(0.5)", "Currency -0.0002"},
        {"a product above the half", u"CCur(0.0001) * CCur(0.5001)", "Currency 0.0001"},
        {"CLng of 2.5", u"CLng(CCur(2.5))", "Long 2"},
        {"CLng of 3.5", u"CLng(CCur(3.5))", "Long 4"},
        {"CLng of -2.5", u"CLng(CCur(-2.5))", "Long -2"},
        {"CLng just above the half", u"CLng(CCur(2.5001))", "Long 3"},
        {"Round to one decimal, down to even", u"Round(CCur(1.25), 1)", "Currency 1.2"},
        {"Round to one decimal, up to even", u"Round(CCur(1.35), 1)", "Currency 1.4"},
        {"Round of a negative amount", u"Round(CCur(-1.25), 1)", "Currency -1.2"},
        {"Round to a whole amount", u"Round(CCur(-0.5))", "Currency 0"},
    };
    checkEvaluations(rows);
}
