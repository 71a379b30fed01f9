// Each operator's subtype promotion, overflow, Null and Empty rules, through the engine.
#include "tests/base/engine/EvalHarness.h"

using script::test::checkEvaluations;
using script::test::EvalRow;

TEST(Operator, AdditionSubtractionMultiplicationPromote)
{
    const EvalRow rows[] = {
        {"Integer sum", u"1 + 2", "Integer 3"},
        {"Integer overflows to Long", u"32767 + 1", "Long 32768"},
        {"Integer product overflows to Long", u"300 * 300", "Long 90000"},
        {"Long overflows to Double", u"2147483647 + 1", "Double 2147483648"},
        {"Long difference overflows to Double", u"-2147483647 - 2", "Double -2147483649"},
        {"Byte stays Byte", u"CByte(200) + CByte(55)", "Byte 255"},
        {"Byte overflows to Integer", u"CByte(200) + CByte(100)", "Integer 300"},
        {"Byte below zero is Integer", u"CByte(2) - CByte(3)", "Integer -1"},
        {"Boolean sum is Integer", u"True + True", "Integer -2"},
        {"Single and Integer give Single", u"CSng(1.5) + 1", "Single 2.5"},
        {"Single and Long give Double", u"CSng(1.5) + CLng(1)", "Double 2.5"},
        {"Single overflowing becomes Double", u"CSng(3E38) * 10", "Double 3.000000005497756e+39"},
        {"Double overflow is an error", u"1E308 * 10", "Error 6"},
        {"Currency wins over Double", u"CCur(1) + 1.5", "Currency 2.5"},
        {"Currency product", u"CCur(1.5) * CCur(2.5)", "Currency 3.75"},
        {"Currency overflow", u"CCur(900000000000000) * 100", "Error 6"},
        {"Date plus number is Date", u"#1/1/2000# + 1", "Date 2000-01-02"},
        {"Date minus Date is Double", u"#1/2/2000# - #1/1/2000#", "Double 1"},
        {"Date minus number is Date", u"#1/1/2000# - 1", "Date 1999-12-31"},
        {"two texts concatenate", u"\"1\" + \"2\"", "String \"12\""},
        {"text and number add as Double", u"\"1\" + 2", "Double 3"},
        {"text that is no number", u"\"a\" + 2", "Error 13"},
        {"text in subtraction", u"\"5\" - 2", "Double 3"},
        {"text times text", u"\"5\" * \"2\"", "Double 10"},
        {"Empty plus Empty", u"Empty + Empty", "Integer 0"},
        {"Empty leaves the other operand", u"Empty + CByte(5)", "Byte 5"},
        {"Empty plus text", u"Empty + \"a\"", "String \"a\""},
        {"Empty in subtraction is zero", u"Empty - 1", "Integer -1"},
        {"Null propagates", u"Null + 1", "Null"},
        {"Null in product", u"2 * Null", "Null"},
        {"array in arithmetic", u"Array(1) + 1", "Error 13"},
        {"object in arithmetic", u"Nothing + 1", "Error 91"},
    };
    checkEvaluations(rows);
}

// Integers meeting floating numbers, either side first, which the evaluator does on its own path.
TEST(Operator, FloatingArithmeticKeepsTheGeneralRules)
{
    const EvalRow rows[] = {
        {"Integer minus Single", u"1 - CSng(0.25)", "Single 0.75"},
        {"two Singles", u"CSng(0.5) * CSng(3)", "Single 1.5"},
        {"Long times Single", u"CLng(100000) * CSng(1.5)", "Double 150000"},
        {"Double minus Long", u"2.5 - CLng(1)", "Double 1.5"},
        {"Double times Single", u"1.5 * CSng(2)", "Double 3"},
        {"two Singles overflowing", u"CSng(3E38) + CSng(3E38)", "Double 6.0000000109955115e+38"},
        {"Single minus Double below the Single range", u"CSng(-3E38) - 1E38",
            "Double -4.0000000054977555e+38"},
        {"Double sum overflowing", u"1E308 + 1E308", "Error 6"},
    };
    checkEvaluations(rows);
}

TEST(Operator, DivisionsAndPower)
{
    const EvalRow rows[] = {
        {"division gives Double", u"720 / 10", "Double 72"},
        {"half", u"131 / 2", "Double 65.5"},
        {"Single division stays Single", u"CSng(1.5) / 2", "Single 0.75"},
        {"Long and Single divide as Double", u"CLng(3) / CSng(2)", "Double 1.5"},
        {"division by zero", u"1 / 0", "Error 11"},
        {"zero by zero overflows", u"0 / 0", "Error 6"},
        {"Null divided", u"Null / 0", "Null"},
        {"Empty divided by Empty", u"Empty / Empty", "Error 6"},
        {"integer division truncates", u"7 \\ 2", "Integer 3"},
        {"integer division of negatives", u"-7 \\ 2", "Integer -3"},
        {"operands round half to even first", u"5.5 \\ 2", "Long 3"},
        {"2.5 rounds to 2", u"2.5 \\ 1", "Long 2"},
        {"integer division of Bytes", u"CByte(9) \\ CByte(2)", "Byte 4"},
        {"Integer by minus one grows to Long", u"-32768 \\ -1", "Long 32768"},
        {"Long by minus one overflows", u"CLng(-2147483647 - 1) \\ -1", "Error 6"},
        {"integer division by zero", u"1 \\ 0", "Error 11"},
        {"divisor rounds to zero", u"1 \\ 0.4", "Error 11"},
        {"too large for Long", u"3E10 \\ 2", "Error 6"},
        {"Mod keeps the dividend's sign", u"-7 Mod 3", "Integer -1"},
        {"Mod of negative divisor", u"7 Mod -3", "Integer 1"},
        {"Mod rounds its operands", u"7.5 Mod 3", "Long 2"},
        {"Mod by zero", u"5 Mod 0", "Error 11"},
        {"Mod with Null", u"Null Mod 0", "Null"},
        {"Mod of text", u"\"7\" Mod 4", "Long 3"},
        {"power gives Double", u"2 ^ 10", "Double 1024"},
        {"square root by power", u"2 ^ 0.5", "Double 1.4142135623730951"},
        {"root of a negative number", u"(-8) ^ (1 / 3)", "Error 5"},
        {"zero to a negative power", u"0 ^ -1", "Error 11"},
        {"power overflow", u"10 ^ 400", "Error 6"},
        {"power with Null", u"Null ^ 2", "Null"},
    };
    checkEvaluations(rows);
}

TEST(Operator, ConcatenationTreatsNullAsEmptyText)
{
    const EvalRow rows[] = {
        {"numbers", u"1 & 2", "String \"12\""},
        {"Null on one side", u"\"a\" & Null", "String \"a\""},
        {"Null on both sides", u"Null & Null", "Null"},
        {"Empty", u"Empty & 1", "String \"1\""},
        {"Boolean", u"True & \"\"", "String \"True\""},
        {"Double as CStr renders it", u"1E20 & \"\"", "String \"1E+20\""},
        {"small Double", u"0.00001 & \"\"", "String \"1E-05\""},
        {"array", u"Array(1) & \"\"", "Error 13"},
        {"date", u"#1/2/2003# & \"\"", "String \"1/2/2003\""},
    };
    checkEvaluations(rows);
}

TEST(Operator, ComparisonsFollowTheOperandKinds)
{
    const EvalRow rows[] = {
        {"numbers", u"2 < 10", "Boolean True"},
        {"mixed numeric subtypes", u"CByte(1) = 1.0", "Boolean True"},
        {"texts compare binary", u"\"B\" < \"a\"", "Boolean True"},
        {"texts are case sensitive", u"\"a\" = \"A\"", "Boolean False"},
        {"text order is not numeric", u"\"10\" < \"9\"", "Boolean True"},
        {"number literal and computed text compare as numbers", u"CStr(10) > 9", "Boolean True"},
        {"text literal and computed number compare as texts", u"Len(\"abcdefghij\") < \"9\"",
            "Boolean True"},
        {"literal against literal converts the text", u"1 = \"1\"", "Boolean True"},
        {"literal text that is no number", u"1 = \"a\"", "Error 13"},
        {"Boolean literal against its text", u"True = CStr(True)", "Boolean True"},
        {"date literal reads the text as a date", u"#1/2/2003# = CStr(#1/2/2003#)", "Boolean True"},
        {"computed number is less than computed text", u"CLng(5) < CStr(1)", "Boolean True"},
        {"computed number never equals computed text", u"CLng(1) = CStr(1)", "Boolean False"},
        {"Empty equals zero", u"Empty = 0", "Boolean True"},
        {"Empty equals empty text", u"Empty = \"\"", "Boolean True"},
        {"Empty equals Empty", u"Empty = Empty", "Boolean True"},
        {"Null compared", u"Null = Null", "Null"},
        {"Null against a number", u"1 < Null", "Null"},
        {"not equal", u"1 <> 2", "Boolean True"},
        {"less or equal", u"2 <= 2", "Boolean True"},
        {"greater or equal", u"1 >= 2", "Boolean False"},
        {"Boolean is numeric", u"True = -1", "Boolean True"},
        {"dates compare by serial", u"#1/2/2000# > #1/1/2000#", "Boolean True"},
        {"Nothing Is Nothing", u"Nothing Is Nothing", "Boolean True"},
        {"Is needs objects", u"1 Is Nothing", "Error 424"},
        {"array compared", u"Array(1) = 1", "Error 13"},
    };
    checkEvaluations(rows);
}

TEST(Operator, SingleAgainstDoubleComparesAtSinglePrecision)
{
    const EvalRow rows[] = {
        {"the Double rounds to the Single", u"CSng(0.001 * 0.001) = 0.000001", "Boolean True"},
        {"swapped", u"0.000001 = CSng(0.001 * 0.001)", "Boolean True"},
        {"a tenth", u"CSng(0.1) = 0.1", "Boolean True"},
        {"not less once rounded", u"CSng(0.1) < 0.1", "Boolean False"},
        {"a difference Single keeps", u"CSng(1) < 1.0001", "Boolean True"},
        {"a difference Single loses", u"CSng(1) = 1.00000001", "Boolean True"},
        {"a Double beyond the Single range", u"CSng(3E+38) < 1E+300", "Boolean True"},
        {"Single against Single", u"CSng(0.1) = CSng(0.1)", "Boolean True"},
        {"Double against Double keeps its precision", u"CDbl(CSng(0.1)) = 0.1", "Boolean False"},
        {"Single against Long is exact", u"CSng(16777217) = CLng(16777217)", "Boolean False"},
    };
    checkEvaluations(rows);
}

TEST(Operator, TextAgainstBooleanComparesWithItsWord)
{
    const EvalRow rows[] = {
        {"its own word", u"\"True\" = True", "Boolean True"},
        {"the word in another case", u"\"true\" = True", "Boolean False"},
        {"a number text is no Boolean", u"\"1\" = True", "Boolean False"},
        {"minus one is no Boolean either", u"\"-1\" = True", "Boolean False"},
        {"any text, no mismatch", u"\"abc\" > True", "Boolean True"},
        {"ordered as texts", u"\"Fal\" < False", "Boolean True"},
        {"empty text is not False", u"\"\" = False", "Boolean False"},
        {"empty text orders first", u"\"\" < False", "Boolean True"},
        {"swapped", u"True = \"True\"", "Boolean True"},
        {"swapped, ordered as texts", u"False < \"True\"", "Boolean True"},
        {"computed Boolean", u"(1 = 1) = \"True\"", "Boolean True"},
        {"computed text", u"CStr(True) = True", "Boolean True"},
        {"both computed", u"LCase(\"FALSE\") <> (1 = 2)", "Boolean True"},
        {"not equal", u"\"False\" <> False", "Boolean False"},
        {"Null still wins", u"Null = True", "Null"},
    };
    checkEvaluations(rows);
}

TEST(Operator, OnlyAWrittenNumberIsANumericLiteral)
{
    const EvalRow rows[] = {
        {"text against a numeric literal converts the text", u"\"abc\" = 5", "Error 13"},
        {"numeric text against a numeric literal", u"\"5\" = 5", "Boolean True"},
        {"literal on the left", u"5 < \"10\"", "Boolean True"},
        {"computed text against a numeric literal", u"CStr(10) > 9", "Boolean True"},
        {"parenthesised literal is still one", u"\"abc\" = (5)", "Error 13"},
        {"unary plus keeps a literal", u"\"abc\" = +5", "Error 13"},
        {"named constant is a literal", u"\"abc\" = vbRed", "Error 13"},
        {"text against an expression", u"\"abc\" = (5+0)", "Boolean False"},
        {"negative number is an expression", u"\"abc\" = -5", "Boolean False"},
        {"negative number on the left", u"-5 = \"abc\"", "Boolean False"},
        {"negated in parentheses", u"\"abc\" = (-5)", "Boolean False"},
        {"double negation", u"\"abc\" = --5", "Boolean False"},
        {"computed text against a negative number: number first", u"CStr(-5) = -5",
            "Boolean False"},
        {"computed text against a negative number orders it below", u"CStr(-5) > -5",
            "Boolean True"},
        {"text literal against a negative number compares texts", u"\"-5\" = -5", "Boolean True"},
        {"negative number still computes", u"-5 + 1 = -4", "Boolean True"},
    };
    checkEvaluations(rows);
}

TEST(Operator, TwoCharacterComparisonsReadEitherWayRound)
{
    const EvalRow rows[] = {
        {"=> is >=, equal", u"2 => 2", "Boolean True"},
        {"=> is >=, less", u"1 => 2", "Boolean False"},
        {"=< is <=, equal", u"2 =< 2", "Boolean True"},
        {"=< is <=, greater", u"3 =< 2", "Boolean False"},
        {">< is <>", u"1 >< 2", "Boolean True"},
        {">< of equals", u"\"a\" >< \"a\"", "Boolean False"},
        {"reversed with Null", u"Null => 1", "Null"},
        {"reversed binds like a comparison", u"1 + 1 => 2 And 3 =< 2", "Boolean False"},
        {"spaced apart is no operator", u"1 = > 2", "Error 1002"},
    };
    checkEvaluations(rows);
}

TEST(Operator, LogicalOperatorsAreBitwiseWithNullTables)
{
    const EvalRow rows[] = {
        {"Xor of Integers", u"72 Xor 7", "Integer 79"},
        {"And of Integers", u"255 And 15", "Integer 15"},
        {"Or of Long and Integer", u"65536 Or 1", "Long 65537"},
        {"Eqv bitwise", u"0 Eqv 0", "Integer -1"},
        {"Imp bitwise", u"5 Imp 3", "Integer -5"},
        {"Booleans stay Boolean", u"True And False", "Boolean False"},
        {"Boolean with Integer", u"True And 5", "Integer 5"},
        {"Bytes stay Byte", u"CByte(12) Or CByte(3)", "Byte 15"},
        {"Doubles round to Long", u"2.5 Or 0", "Long 2"},
        {"too large for Long", u"3E10 And 1", "Error 6"},
        {"text number", u"\"6\" And 3", "Long 2"},
        {"text True", u"\"True\" And True", "Boolean True"},
        {"text that is neither", u"\"x\" And 1", "Error 13"},
        {"Not Integer", u"Not 0", "Integer -1"},
        {"Not Boolean", u"Not True", "Boolean False"},
        {"Not Byte", u"Not CByte(1)", "Byte 254"},
        {"Not Empty", u"Not Empty", "Long -1"},
        {"Not Null", u"Not Null", "Null"},
        {"Null And False", u"Null And False", "Boolean False"},
        {"Null And True", u"Null And True", "Null"},
        {"Null And zero", u"Null And 0", "Integer 0"},
        {"Null Or True", u"Null Or True", "Boolean True"},
        {"Null Or False", u"Null Or False", "Null"},
        {"Null Xor True", u"Null Xor True", "Null"},
        {"Null Eqv False", u"Null Eqv False", "Null"},
        {"False Imp Null", u"False Imp Null", "Boolean True"},
        {"True Imp Null", u"True Imp Null", "Null"},
        {"Byte Imp Null is its complement", u"CByte(170) Imp Null", "Byte 85"},
        {"all-ones Byte Imp Null is its complement too", u"CByte(255) Imp Null", "Byte 0"},
        {"Integer Imp Null", u"5 Imp Null", "Integer -6"},
        {"minus one Imp Null", u"-1 Imp Null", "Null"},
        {"Null Imp True", u"Null Imp True", "Boolean True"},
        {"Null Imp False", u"Null Imp False", "Null"},
        {"Null And Null", u"Null And Null", "Null"},
    };
    checkEvaluations(rows);
}

TEST(Operator, EmptyIsALongToTheLogicalOperators)
{
    const EvalRow rows[] = {
        {"And of Empties", u"Empty And Empty", "Long 0"},
        {"Or of Empties", u"Empty Or Empty", "Long 0"},
        {"Xor of Empties", u"Empty Xor Empty", "Long 0"},
        {"Eqv of Empties", u"Empty Eqv Empty", "Long -1"},
        {"Imp of Empties", u"Empty Imp Empty", "Long -1"},
        {"Not Empty", u"Not Empty", "Long -1"},
        {"Integer with Empty", u"CInt(5) Or Empty", "Long 5"},
        {"Empty with Integer", u"Empty Xor 7", "Long 7"},
        {"Boolean with Empty", u"True And Empty", "Long 0"},
        {"Byte with Empty", u"CByte(3) Or Empty", "Long 3"},
        {"undeclared variable is Empty", u"x Or 1", "Long 1"},
        {"Empty against Null: the known zero decides", u"Empty And Null", "Long 0"},
        {"Empty against Null: undecided", u"Empty Or Null", "Null"},
        {"\\ and Mod keep Empty an Integer", u"Empty \\ 1", "Integer 0"},
        {"Empty plus False is an Integer", u"Empty + False", "Integer 0"},
        {"False plus Empty", u"False + Empty", "Integer 0"},
        {"Empty plus True", u"Empty + True", "Integer -1"},
    };
    checkEvaluations(rows);
}

TEST(Operator, NegationPromotesAtTheEdges)
{
    const EvalRow rows[] = {
        {"negated Integer minimum is Long", u"-CInt(-32768)", "Long 32768"},
        {"negated Long minimum is Double", u"-CLng(-2147483647 - 1)", "Double 2147483648"},
        {"negated Byte is Integer", u"-CByte(5)", "Integer -5"},
        {"negated Boolean is Integer", u"-True", "Integer 1"},
        {"negated Empty", u"-Empty", "Integer 0"},
        {"negated text is Double", u"-\"2\"", "Double -2"},
        {"negated Null", u"-Null", "Null"},
        {"negated Currency", u"-CCur(1.5)", "Currency -1.5"},
    };
    checkEvaluations(rows);
}
