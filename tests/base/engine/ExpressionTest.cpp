// Literals and their subtypes, names, precedence and syntax errors, through the engine.
#include "tests/base/engine/EvalHarness.h"

using script::test::checkEvaluations;
using script::test::EvalRow;

TEST(Expression, LiteralsHaveTheLanguagesSubtypes)
{
    const EvalRow rows[] = {
        {"small integer", u"72", "Integer 72"},
        {"largest Integer", u"32767", "Integer 32767"},
        {"one past Integer is Long", u"32768", "Long 32768"},
        {"negated literal keeps Long", u"-32768", "Long -32768"},
        {"one past Long is Double", u"2147483648", "Double 2147483648"},
        {"fraction", u"1.5", "Double 1.5"},
        {"leading point", u".5", "Double 0.5"},
        {"exponent", u"1.5E3", "Double 1500"},
        {"exponent makes Double", u"1E2", "Double 100"},
        {"hex fits 16 bits: two's complement", u"&HFFFF", "Integer -1"},
        {"hex lower case", u"&h48", "Integer 72"},
        {"hex above 16 bits", u"&H10000", "Long 65536"},
        {"hex of 32 bits", u"&HFFFFFFFF", "Long -1"},
        {"trailing ampersand reads 32 bits", u"&HFFFF&", "Long 65535"},
        {"octal", u"&O777", "Integer 511"},
        {"hex beyond 32 bits", u"&H100000000", "Error 1031"},
        {"string with doubled quote", u"\"say \"\"hi\"\"\"", "String \"say \"hi\"\""},
        {"empty string", u"\"\"", "String \"\""},
        {"True", u"True", "Boolean True"},
        {"false in any case", u"fALSE", "Boolean False"},
        {"Empty", u"Empty", "Empty"},
        {"Null", u"Null", "Null"},
        {"Nothing", u"Nothing", "Nothing"},
        {"date literal", u"#1/2/2003#", "Date 2003-01-02"},
        {"time literal", u"#13:30#", "Date 1899-12-30 13:30:00"},
        {"date literal that is no date", u"#bad#", "Error 1002"},
        {"spaces around", u"  42  ", "Integer 42"},
        {"comment after", u"42 ' the answer", "Integer 42"},
        {"Rem after", u"42 Rem the answer", "Integer 42"},
        {"empty text", u"", "Empty"},
    };
    checkEvaluations(rows);
}

TEST(Expression, RadixLiteralsReadTheirBitsAndTakeTheSmallestType)
{
    const EvalRow rows[] = {
        {"16 bits without suffix", u"&H8000", "Integer -32768"},
        {"leading zeros do not widen", u"&H0000FFFF", "Integer -1"},
        {"17 bits without suffix", u"&H1FFFF", "Long 131071"},
        {"32 bits without suffix stay Long", u"&HFFFFFFFF", "Long -1"},
        {"small with suffix is Integer", u"&H10&", "Integer 16"},
        {"16-bit pattern with suffix is its unsigned value", u"&H8000&", "Long 32768"},
        {"beyond 16 bits with suffix", u"&H10000&", "Long 65536"},
        {"32-bit pattern with suffix that fits an Integer", u"&HFFFFFFFF&", "Integer -1"},
        {"32-bit pattern with suffix at the Integer minimum", u"&HFFFF8000&", "Integer -32768"},
        {"32-bit pattern with suffix just below it", u"&HFFFF7FFF&", "Long -32769"},
        {"Long minimum with suffix", u"&H80000000&", "Long -2147483648"},
        {"octal with suffix", u"&O177777&", "Long 65535"},
        {"octal 32-bit pattern with suffix", u"&O37777777777&", "Integer -1"},
        {"suffix then an operator", u"&H10& + 1", "Integer 17"},
        {"suffix then a concatenation", u"&H10& & 1", "String \"161\""},
    };
    checkEvaluations(rows);
}

TEST(Expression, NamesAreConstantsFunctionsOrEmptyVariables)
{
    const EvalRow rows[] = {
        {"constant in any case", u"VBCRLF = Chr(13) & Chr(10)", "Boolean True"},
        {"text compare", u"vbTextCompare", "Integer 1"},
        {"colour is Long", u"vbRed", "Long 255"},
        {"white", u"vbWhite", "Long 16777215"},
        {"weekday", u"vbSaturday", "Integer 7"},
        {"var type of arrays", u"vbArray", "Integer 8192"},
        {"object error", u"vbObjectError", "Long -2147221504"},
        {"help button is a Long", u"vbMsgBoxHelpButton", "Long 16384"},
        {"system modal stays an Integer", u"vbSystemModal", "Integer 4096"},
        {"set foreground", u"vbMsgBoxSetForeground", "Long 65536"},
        {"null char", u"Len(vbNullChar)", "Long 1"},
        {"undeclared variable is Empty", u"someName", "Empty"},
        {"undeclared variable in arithmetic", u"x + 1", "Integer 1"},
        {"calling an undeclared variable", u"x(1)", "Error 13"},
        {"member of a non-object", u"x.y", "Error 424"},
        {"member of Nothing", u"Nothing.y(1)", "Error 91"},
        {"function without parentheses", u"ScriptEngine", "String \"VBScript\""},
        {"function name in any case", u"scriptengine()", "String \"VBScript\""},
        {"too few arguments", u"CInt()", "Error 450"},
        {"too many arguments", u"CInt(1, 2)", "Error 450"},
        {"required function used bare", u"CLng", "Error 450"},
        {"omitted required argument", u"RGB(, 2, 3)", "Error 449"},
        {"inline index of an array result", u"Array(10, 20)(1)", "Integer 20"},
        {"index rounds half to even", u"Array(10, 20, 30)(1.5)", "Integer 30"},
        {"index out of range", u"Array(1, 2)(2)", "Error 9"},
        {"negative index", u"Array(1, 2)(-1)", "Error 9"},
        {"two indices on a one-dimensional array", u"Array(1, 2)(0, 0)", "Error 9"},
        {"index of a non-array", u"CStr(1)(0)", "Error 13"},
    };
    checkEvaluations(rows);
}

TEST(Expression, PrecedenceAndAssociativity)
{
    const EvalRow rows[] = {
        {"negation before power", u"-3^2", "Double 9"},
        {"power associates left", u"2^3^2", "Double 64"},
        {"power of a negated operand", u"2^-1", "Double 0.5"},
        {"Not below comparison", u"Not 1 = 2", "Boolean True"},
        {"multiplication before addition", u"2+3*4", "Integer 14"},
        {"multiplication before integer division", u"7\\2*2", "Integer 1"},
        {"integer division before Mod", u"7 Mod 4\\2", "Integer 1"},
        {"Mod before addition", u"1+7 Mod 4", "Integer 4"},
        {"addition before concatenation", u"1+2 & 3", "String \"33\""},
        {"concatenation before comparison", u"1 & 2 = \"12\"", "Boolean True"},
        {"subtraction associates left", u"10-4-3", "Integer 3"},
        {"division associates left", u"8/4/2", "Double 1"},
        {"And before Or", u"True Or True And False", "Boolean True"},
        {"Or before Xor", u"True Xor True Or True", "Boolean False"},
        {"Xor before Eqv", u"False Eqv True Xor True", "Boolean True"},
        {"Eqv before Imp", u"False Imp False Eqv True", "Boolean True"},
        {"Not binds to its comparison", u"Not 3 > 2 And True", "Boolean False"},
        {"parentheses", u"(2+3)*4", "Integer 20"},
        {"double negation", u"--5", "Integer 5"},
        {"unary plus", u"+5", "Integer 5"},
        {"decode equation", u"73-1", "Integer 72"},
        {"parenthesised element", u"(60+5)", "Integer 65"},
    };
    checkEvaluations(rows);
}

TEST(Expression, SyntaxErrorsCarryTheCompilationNumbers)
{
    const EvalRow rows[] = {
        {"dangling operator", u"1 +", "Error 1002"},
        {"missing close parenthesis", u"(1", "Error 1006"},
        {"missing close in call", u"CStr(1", "Error 1006"},
        {"unterminated string", u"\"abc", "Error 1033"},
        {"two operands", u"1 2", "Error 1025"},
        {"stray close parenthesis", u"1)", "Error 1025"},
        {"invalid character", u"1 @ 2", "Error 1032"},
        {"statement keyword", u"If", "Error 1002"},
        {"second statement", u"1 : 2", "Error 1025"},
        {"second line", u"1\n+2", "Error 1025"},
        {"exponent without digits", u"1e", "Error 1031"},
        {"hex prefix alone", u"&H", "Error 1002"},
        {"assignment is comparison", u"x = 1", "Boolean False"},
    };
    checkEvaluations(rows);
    auto engine = script::test::makeEngine();
    auto r = engine->eval(u"1 +").result;
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(script::test::narrow(r.error().source), "Microsoft VBScript compilation error");
    EXPECT_EQ(script::test::narrow(r.error().description), "Syntax error");
}
