// The inspection built-ins: subtype names and codes, the Is* tests, array bounds.
#include "tests/base/engine/EvalHarness.h"

#include <gtest/gtest.h>

namespace script::test {
namespace {

// Each row feeds one value to both functions, so the name and the code of a subtype are held
// together.
TEST(InspectionFunctions, TypeNameAndVarTypeNameEverySubtype)
{
    struct Row {
        Value value;
        std::string typeName;
        // For an array this is 8192, the array flag, plus 12 for Variant, which makes 8204.
        int varType;
    };
    const std::vector<Row> rows = {
        {empty(), "Empty", 0},
        {null(), "Null", 1},
        {integer(1), "Integer", 2},
        {lng(1), "Long", 3},
        {sng(1), "Single", 4},
        {dbl(1), "Double", 5},
        {cur(1), "Currency", 6},
        {date(1), "Date", 7},
        {str(u"a"), "String", 8},
        {Value::nothing(), "Nothing", 9},
        {boolean(true), "Boolean", 11},
        {byteValue(1), "Byte", 17},
        {arrayOf({integer(1)}), "Variant()", 8204},
    };
    for (const Row& row : rows) {
        TestContext ctx;
        // describe puts the subtype before the value, so these two checks also fix the result
        // types: TypeName gives a String and VarType an Integer.
        EXPECT_EQ(describe(call(ctx, inspectionBuiltins(), u"TypeName", {row.value})),
            "String \"" + row.typeName + "\"");
        EXPECT_EQ(describe(call(ctx, inspectionBuiltins(), u"VarType", {row.value})),
            "Integer " + std::to_string(row.varType))
            << row.typeName;
    }
}

// IsNumeric asks whether a value counts as a number, not whether it is stored as one: Empty,
// Booleans, padded texts and &H texts pass, but a Date does not, although it is kept as a serial.
// IsDate is just as strict the other way and refuses a plain number. Empty, Null and the empty
// text are three different things to IsEmpty and IsNull.
const std::vector<CallRow> kIsRows = {
    {"IsNumeric of a number", u"IsNumeric", {dbl(1.5)}, "Boolean True"},
    {"IsNumeric of Empty", u"IsNumeric", {empty()}, "Boolean True"},
    {"IsNumeric of a Boolean", u"IsNumeric", {boolean(false)}, "Boolean True"},
    {"IsNumeric of a numeric text with spaces", u"IsNumeric", {str(u" -1.5E3 ")}, "Boolean True"},
    {"IsNumeric of a hexadecimal text", u"IsNumeric", {str(u"&H1F")}, "Boolean True"},
    {"IsNumeric of a word", u"IsNumeric", {str(u"12a")}, "Boolean False"},
    {"IsNumeric of the empty text", u"IsNumeric", {str(u"")}, "Boolean False"},
    {"IsNumeric of a Date", u"IsNumeric", {date(1)}, "Boolean False"},
    {"IsNumeric of Null", u"IsNumeric", {null()}, "Boolean False"},
    {"IsNumeric of an array", u"IsNumeric", {arrayOf({})}, "Boolean False"},
    {"IsDate of a Date", u"IsDate", {date(1)}, "Boolean True"},
    {"IsDate of a US date text", u"IsDate", {str(u"12/31/2020")}, "Boolean True"},
    {"IsDate of a time text", u"IsDate", {str(u"1:30 PM")}, "Boolean True"},
    {"IsDate of a number", u"IsDate", {integer(1)}, "Boolean False"},
    {"IsDate of a word", u"IsDate", {str(u"soon")}, "Boolean False"},
    {"IsEmpty of Empty", u"IsEmpty", {empty()}, "Boolean True"},
    {"IsEmpty of the empty text", u"IsEmpty", {str(u"")}, "Boolean False"},
    {"IsNull of Null", u"IsNull", {null()}, "Boolean True"},
    {"IsNull of Empty", u"IsNull", {empty()}, "Boolean False"},
    {"IsObject of Nothing", u"IsObject", {Value::nothing()}, "Boolean True"},
    {"IsObject of a number", u"IsObject", {integer(1)}, "Boolean False"},
    {"IsArray of an array", u"IsArray", {arrayOf({})}, "Boolean True"},
    {"IsArray of a text", u"IsArray", {str(u"a")}, "Boolean False"},
};

TEST(InspectionFunctions, IsFunctionsTellSubtypesApart)
{
    checkCalls(inspectionBuiltins(), kIsRows);
}

TEST(InspectionFunctions, IsNumericReadsTheDecimalSeparatorOfTheSettings)
{
    TestContext ctx;
    // Must be set before the call, because the text is read with the separator the context holds
    // at that time.
    ctx.setDecimalSeparator(u',');
    EXPECT_EQ(
        describe(call(ctx, inspectionBuiltins(), u"IsNumeric", {str(u"1,5")})), "Boolean True");
}

// Arrays start at 0, so three items give an upper bound of 2 and no items give -1, which makes a
// loop from 0 to UBound run zero times. Dimensions count from 1 and these arrays have just one, so
// both 0 and 2 are error 9. A Null dimension is error 94, while a first argument that is no array
// is error 13, Null included.
const std::vector<CallRow> kBoundRows = {
    {"UBound is the last index", u"UBound", {arrayOf({integer(1), integer(2), integer(3)})},
        "Long 2"},
    {"UBound of no items", u"UBound", {arrayOf({})}, "Long -1"},
    {"LBound is zero", u"LBound", {arrayOf({integer(1)})}, "Long 0"},
    {"UBound of dimension 1", u"UBound", {arrayOf({integer(1)}), integer(1)}, "Long 0"},
    {"UBound of dimension 2", u"UBound", {arrayOf({integer(1)}), integer(2)}, "Error 9"},
    {"LBound of dimension 0", u"LBound", {arrayOf({integer(1)}), integer(0)}, "Error 9"},
    {"UBound of a Null dimension", u"UBound", {arrayOf({integer(1)}), null()}, "Error 94"},
    {"UBound of a text", u"UBound", {str(u"abc")}, "Error 13"},
    {"LBound of Null", u"LBound", {null()}, "Error 13"},
};

TEST(InspectionFunctions, BoundsOfArrays) { checkCalls(inspectionBuiltins(), kBoundRows); }

// These rows are source text, so they also cover parsing, name lookup and the arrays that Split
// and Array build, which the direct calls above bypass. Splitting the empty text must give an
// array without items, hence the bound of -1.
const std::vector<EvalRow> kThroughEngineRows = {
    {"the type of a split", u"TypeName(Split(\"a\"))", "String \"Variant()\""},
    {"the VarType of an array", u"VarType(Array())", "Integer 8204"},
    {"the bound of an empty split", u"UBound(Split(\"\"))", "Long -1"},
    {"a second dimension", u"UBound(Array(1, 2), 2)", "Error 9"},
    {"an undeclared name is Empty", u"IsEmpty(nothingHere)", "Boolean True"},
    {"Nothing is an object", u"IsObject(Nothing)", "Boolean True"},
};

TEST(InspectionFunctions, ThroughTheEngine) { checkEvaluations(kThroughEngineRows); }

} // namespace
} // namespace script::test
