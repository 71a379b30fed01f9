// Each built-in's argument checks, in its own order: which of Null, error 94, 13 or 5 comes first.
#include "tests/base/engine/EvalHarness.h"

using script::test::checkEvaluations;
using script::test::EvalRow;

// Evaluates expressions whose arguments are Null, invalid or both, and compares each result with
// its written form. Where two arguments are bad at once, the outcome shows which check ran first,
// because each check would answer differently. The order belongs to each function and cannot be
// moved into one shared Null check: some functions return Null for a Null argument, some raise
// error 94 and the Format functions raise error 13 for their first argument.
TEST(ArgumentCheckOrder, NullArgumentsAreCheckedInEachFunctionsOrder)
{
    // Read related rows together to recover an order. For Mid, (Null, 1, Null) and ("abc", 0,
    // Null) give 94, so a Null length is caught first; (Null, 0) gives 5, so the start comes next;
    // (Null, 1) gives Null, so the text comes last. InStrRev changes with its argument count: a
    // Null text gives Null until a compare argument is present, then 94. In the last row Imp works
    // as (Not a) Or b, and Not 255 within a Byte is 0.
    const EvalRow rows[] = {
        {"InStrRev of Null", u"InStrRev(Null, \"a\")", "Null"},
        {"InStrRev of Null with a start", u"InStrRev(Null, \"a\", -1)", "Null"},
        {"InStrRev of Null with a compare", u"InStrRev(Null, \"a\", -1, 0)", "Error 94"},
        {"InStrRev for Null with a compare", u"InStrRev(\"abc\", Null, -1, 1)", "Error 94"},
        {"InStrRev checks its start first", u"InStrRev(Null, \"a\", 0, 0)", "Error 5"},
        {"InStrRev checks its compare next", u"InStrRev(Null, \"a\", -1, 2)", "Error 5"},
        {"Mid with a Null length", u"Mid(\"abc\", 1, Null)", "Error 94"},
        {"Mid's Null length before a bad start", u"Mid(\"abc\", 0, Null)", "Error 94"},
        {"Mid's Null length before a Null text", u"Mid(Null, 1, Null)", "Error 94"},
        {"Mid's bad start before a Null text", u"Mid(Null, 0)", "Error 5"},
        {"Mid of Null", u"Mid(Null, 1)", "Null"},
        {"Mid's Null start before a bad length", u"Mid(\"test\", Null, -1)", "Error 94"},
        {"MonthName with a Null abbreviation", u"MonthName(1, Null)", "Error 94"},
        {"MonthName of Null", u"MonthName(Null)", "Error 94"},
        {"MonthName's Null abbreviation before a bad month", u"MonthName(\"a\", Null)", "Error 94"},
        {"FormatNumber of Null", u"FormatNumber(Null)", "Error 13"},
        {"FormatCurrency of Null", u"FormatCurrency(Null)", "Error 13"},
        {"FormatPercent of Null", u"FormatPercent(Null)", "Error 13"},
        {"FormatDateTime of Null", u"FormatDateTime(Null)", "Error 13"},
        {"Format's other arguments stay 94", u"FormatNumber(1, Null)", "Error 94"},
        {"Join of Null", u"Join(Null)", "Error 94"},
        {"Join of a Null item", u"Join(Array(1, Null))", "Error 13"},
        {"Join with a Null delimiter", u"Join(Array(1, 2), Null)", "Error 94"},
        {"Eval of Null", u"Eval(Null)", "Null"},
        {"Eval of Null in a text", u"Eval(\"Null\")", "Null"},
        {"InStr of Null", u"InStr(Null, \"a\")", "Null"},
        {"InStr for Null after a start", u"InStr(1, \"abc\", Null)", "Null"},
        {"InStr with a Null start", u"InStr(Null, \"abc\", \"a\")", "Error 94"},
        {"InStr's bad start before a Null text", u"InStr(0, Null, \"a\")", "Error 5"},
        {"Left's bad length before a Null text", u"Left(Null, -1)", "Error 5"},
        {"StrComp's bad compare before a Null text", u"StrComp(Null, \"a\", 2)", "Error 5"},
        {"Round's Null digits before a Null number", u"Round(Null, Null)", "Error 94"},
        {"Round of Null", u"Round(Null)", "Null"},
        {"Abs of Null", u"Abs(Null)", "Null"},
        {"Sqr of Null", u"Sqr(Null)", "Error 94"},
        {"DateAdd to Null", u"DateAdd(\"d\", 1, Null)", "Null"},
        {"DateDiff checks its interval before a Null date", u"DateDiff(\"x\", Null, 1)", "Error 5"},
        {"DateDiff with a Null interval", u"DateDiff(Null, 1, 2)", "Error 94"},
        {"DateDiff to Null", u"DateDiff(\"d\", 1, Null)", "Null"},
        {"DatePart checks its first day before a Null date", u"DatePart(\"d\", Null, 9)",
            "Error 5"},
        {"DatePart of Null", u"DatePart(\"d\", Null)", "Null"},
        {"Weekday checks its first day before a Null date", u"Weekday(Null, 9)", "Error 5"},
        {"Weekday of Null", u"Weekday(Null)", "Null"},
        {"WeekdayName with a Null abbreviation", u"WeekdayName(1, Null)", "Error 94"},
        {"WeekdayName's Null first day before a bad weekday", u"WeekdayName(\"a\", False, Null)",
            "Error 94"},
        {"Null propagates through a nested call", u"Len(Mid(Null, 2))", "Null"},
        {"Imp of all ones and Null keeps the Byte", u"CByte(255) Imp Null", "Byte 0"},
    };
    // A row's name is its only label, so it should tell which check is expected to win.
    checkEvaluations(rows);
}
