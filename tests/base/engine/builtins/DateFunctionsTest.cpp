// The date and time built-ins, called through their table as the engine calls them.
#include "base/engine/Coerce.h"
#include "base/engine/Dates.h"
#include "base/engine/builtins/Builtins.h"
#include "tests/base/engine/EvalHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace script;

namespace {

using test::narrow;
using test::TestContext;

// Calls the date functions with ready-made values, without parsing script text, and compares the
// results with their written form. Tables go through check(); call() serves the tests that need
// the result or the context itself, for an exact serial or the nondeterministic flag. A date is a
// serial: whole days from 1899-12-30, with the time as a fraction. Before day 0 the fraction still
// counts forward from midnight, so -1.25 is 06:00 on 1899-12-29, and many rows cross that point
// because plain addition and subtraction fail there.
Result<Value> call(Context& ctx, std::u16string_view name, const std::vector<Value>& args)
{
    return test::call(ctx, dateBuiltins(), name, args);
}

// Rows hold real Values, so a case can pass a subtype or an omitted argument exactly as the
// function receives it.
void check(const std::vector<test::CallRow>& rows) { test::checkCalls(dateBuiltins(), rows); }

// Arguments may be written as date texts; the answers are written as literals.
Value date(std::u16string_view text)
{
    auto serial = parseDateText(text);
    // A fatal ASSERT cannot be used in a function that returns a value. A bad text is reported
    // here and the test goes on with day 0.
    EXPECT_TRUE(serial.has_value()) << narrow(text);
    return Value::date(serial.value_or(0));
}
Value text(std::u16string s) { return Value::string(std::move(s)); }
// The parameter is 16 bits wide: 40000 would turn into -25536, so larger numbers need
// Value::longValue.
Value integer(int16_t n) { return Value::integer(n); }
// Holds the place of a skipped argument so that a later one can be given, as in WeekdayName(1, ,
// 2).
const Value omitted = Value::missing();

} // namespace

TEST(DateFunctions, DateSerialAndTimeSerialCarryOverflowingParts)
{
    // Parts outside their range carry into the next larger one. Month -1 of 1996 counts back past
    // month 0, December 1995, to November; 30 February 1995 is two days past the 28th, so 2 March;
    // 6 hours and -15 minutes make 345 minutes, 05:45. A short year is expanded before the carry:
    // 95 with month 13 becomes 1995, then January 1996. Two limits differ: a part that does not
    // fit an Integer gives 6, a finished date outside the years 100 to 9999 gives 5.
    check({
        {"plain date", u"DateSerial", {integer(2003), integer(1), integer(2)}, "Date 2003-01-02"},
        {"month 13 is next January", u"DateSerial", {integer(2003), integer(13), integer(1)},
            "Date 2004-01-01"},
        {"day 0 is the month's eve", u"DateSerial", {integer(2003), integer(3), integer(0)},
            "Date 2003-02-28"},
        {"negative month", u"DateSerial", {integer(1996), integer(-1), integer(10)},
            "Date 1995-11-10"},
        {"day past the month's end", u"DateSerial", {integer(1995), integer(2), integer(30)},
            "Date 1995-03-02"},
        {"two-digit year 29", u"DateSerial", {integer(29), integer(1), integer(1)},
            "Date 2029-01-01"},
        {"two-digit year 95 with carry", u"DateSerial", {integer(95), integer(13), integer(10)},
            "Date 1996-01-10"},
        {"first valid day", u"DateSerial", {integer(100), integer(1), integer(1)},
            "Date 0100-01-01"},
        {"last valid day", u"DateSerial", {integer(9999), integer(12), integer(31)},
            "Date 9999-12-31"},
        {"numeric texts and rounding", u"DateSerial",
            {text(u"2003"), Value::doubleValue(1.5), integer(2)}, "Date 2003-02-02"},
        {"past 9999", u"DateSerial", {integer(9999), integer(12), integer(32)}, "Error 5"},
        {"before year 100", u"DateSerial", {integer(100), integer(1), integer(0)}, "Error 5"},
        {"day beyond Integer", u"DateSerial", {integer(2003), integer(1), Value::longValue(40000)},
            "Error 6"},
        {"Null year", u"DateSerial", {Value::null(), integer(1), integer(1)}, "Error 94"},
        {"text that is no number", u"DateSerial", {text(u"x"), integer(1), integer(1)}, "Error 13"},
        {"plain time", u"TimeSerial", {integer(10), integer(30), integer(15)},
            "Date 1899-12-30 10:30:15"},
        {"75 minutes", u"TimeSerial", {integer(12), integer(75), integer(0)},
            "Date 1899-12-30 13:15:00"},
        {"the documented 12 - 6, -15", u"TimeSerial", {integer(6), integer(-15), integer(0)},
            "Date 1899-12-30 05:45:00"},
        {"midnight", u"TimeSerial", {integer(0), integer(0), integer(0)}, "Date 1899-12-30"},
        {"25 hours reach the next day", u"TimeSerial", {integer(25), integer(0), integer(0)},
            "Date 1899-12-31 01:00:00"},
        {"before midnight of day 0", u"TimeSerial", {integer(-1), integer(0), integer(0)},
            "Date 1899-12-29 23:00:00"},
        {"Null second", u"TimeSerial", {integer(1), integer(1), Value::null()}, "Error 94"},
    });
}

TEST(DateFunctions, FieldsOfADate)
{
    // A Thursday, serial 37623 plus a fraction; the evening hour tells a 24-hour result from a
    // 12-hour one.
    const Value when = date(u"1/2/2003 10:30:15 PM");
    // The serial is rounded to whole seconds before it is split into fields: 37623.9999999 lies
    // under 0.01 seconds before midnight and so counts as the 3rd. Weekday numbers start at the
    // given first day, so Thursday is 5 from Sunday and 4 from Monday. A Null date yields Null,
    // but a Null first day of week is error 94. DateValue and TimeValue split a serial in two, and
    // the time part of -1.25 is +0.25, 06:00 on day 0.
    check({
        {"year", u"Year", {when}, "Integer 2003"},
        {"month", u"Month", {when}, "Integer 1"},
        {"day", u"Day", {when}, "Integer 2"},
        {"hour", u"Hour", {when}, "Integer 22"},
        {"minute", u"Minute", {when}, "Integer 30"},
        {"second", u"Second", {when}, "Integer 15"},
        {"weekday of a Thursday", u"Weekday", {when}, "Integer 5"},
        {"weekday from Monday", u"Weekday", {when, integer(2)}, "Integer 4"},
        {"weekday with the system's first day", u"Weekday", {when, integer(0)}, "Integer 5"},
        {"a date text", u"Month", {text(u"March 4, 1999")}, "Integer 3"},
        {"a number is a serial", u"Year", {Value::doubleValue(37623.5)}, "Integer 2003"},
        {"Empty is day 0", u"Year", {Value()}, "Integer 1899"},
        {"negative serial keeps its time", u"Hour", {Value::doubleValue(-1.25)}, "Integer 6"},
        {"a moment before midnight rounds to the next day", u"Day", {Value::date(37623.9999999)},
            "Integer 3"},
        {"Null gives Null", u"Year", {Value::null()}, "Null"},
        {"Null weekday", u"Weekday", {Value::null()}, "Null"},
        {"a text that is no date", u"Day", {text(u"soon")}, "Error 13"},
        {"a serial beyond 9999", u"Year", {Value::doubleValue(3e6)}, "Error 6"},
        {"first day of week 8", u"Weekday", {when, integer(8)}, "Error 5"},
        {"Null first day of week", u"Weekday", {when, Value::null()}, "Error 94"},
        {"date part", u"DateValue", {text(u"1/2/2003 10:30 PM")}, "Date 2003-01-02"},
        {"date part of a time", u"DateValue", {text(u"10:30")}, "Date 1899-12-30"},
        {"time part", u"TimeValue", {text(u"1/2/2003 10:30 PM")}, "Date 1899-12-30 22:30:00"},
        {"time part before 1899", u"TimeValue", {Value::date(-1.25)}, "Date 1899-12-30 06:00:00"},
        {"Null date value", u"DateValue", {Value::null()}, "Null"},
        {"no date", u"TimeValue", {text(u"25:00")}, "Error 13"},
    });
}

TEST(DateFunctions, DateAddKeepsDatesValid)
{
    // Day 31 is missing in many months, which makes the month steps below shorten the day.
    const Value jan31 = date(u"31-Jan-10");
    // Years, quarters and months keep the day where they can and otherwise take the month's last
    // one: 31 January plus a month is 28 February, where DateSerial would carry into March. The
    // intervals "y", "d" and "w" all add days; only "ww" adds weeks. Interval letters match in
    // either case. A count is rounded first, so 1.6 days adds 2. Six hours before serial 0 is
    // -1.75, that is day -1 at 18:00. Leaving the valid years is error 5.
    check({
        {"a year", u"DateAdd", {text(u"yyyy"), integer(1), jan31}, "Date 2011-01-31"},
        {"a quarter to a shorter month", u"DateAdd", {text(u"q"), integer(1), jan31},
            "Date 2010-04-30"},
        {"a month to February", u"DateAdd", {text(u"m"), integer(1), jan31}, "Date 2010-02-28"},
        {"a month to a leap February", u"DateAdd", {text(u"m"), integer(1), date(u"1/31/1996")},
            "Date 1996-02-29"},
        {"a month back", u"DateAdd", {text(u"M"), integer(-1), jan31}, "Date 2009-12-31"},
        {"day of year, day and weekday add days", u"DateAdd", {text(u"y"), integer(1), jan31},
            "Date 2010-02-01"},
        {"weekday", u"DateAdd", {text(u"w"), integer(1), jan31}, "Date 2010-02-01"},
        {"a week", u"DateAdd", {text(u"ww"), integer(1), jan31}, "Date 2010-02-07"},
        {"an hour", u"DateAdd", {text(u"h"), integer(1), text(u"31-Jan-10 08:50:00")},
            "Date 2010-01-31 09:50:00"},
        {"a minute", u"DateAdd", {text(u"n"), integer(1), text(u"31-Jan-10 08:50:00")},
            "Date 2010-01-31 08:51:00"},
        {"a second", u"DateAdd", {text(u"s"), integer(1), text(u"31-Jan-10 08:50:00")},
            "Date 2010-01-31 08:50:01"},
        {"the time stays with months", u"DateAdd",
            {text(u"m"), integer(1), text(u"1/31/2010 6:00 PM")}, "Date 2010-02-28 18:00:00"},
        {"hours across day 0", u"DateAdd", {text(u"h"), integer(-6), date(u"12/30/1899")},
            "Date 1899-12-29 18:00:00"},
        {"a fractional count is rounded", u"DateAdd", {text(u"d"), Value::doubleValue(1.6), jan31},
            "Date 2010-02-02"},
        {"to the last day", u"DateAdd", {text(u"d"), integer(1), date(u"12/30/9999")},
            "Date 9999-12-31"},
        {"Null date gives Null", u"DateAdd", {text(u"d"), integer(1), Value::null()}, "Null"},
        {"past 9999", u"DateAdd", {text(u"d"), integer(2), date(u"12/30/9999")}, "Error 5"},
        {"before year 100 by years", u"DateAdd", {text(u"yyyy"), integer(-1), date(u"6/1/100")},
            "Error 5"},
        {"unknown interval", u"DateAdd", {text(u"x"), integer(1), jan31}, "Error 5"},
        {"Null interval", u"DateAdd", {Value::null(), integer(1), jan31}, "Error 94"},
        {"Null count", u"DateAdd", {text(u"d"), Value::null(), jan31}, "Error 94"},
        {"a count that is no number", u"DateAdd", {text(u"d"), text(u"one"), jan31}, "Error 13"},
        {"a date that is no date", u"DateAdd", {text(u"d"), integer(1), text(u"soon")}, "Error 13"},
    });
}

// The written form stops at seconds and would hide a tiny error in the fraction, so the serial
// itself is compared too.
TEST(DateFunctions, DateAddOfTimesGivesWholeSeconds)
{
    TestContext ctx;
    struct Row {
        const char* name;
        const char16_t* interval;
        int16_t count;
        std::u16string from;
        double serial; // the exact whole second
        const char* expected;
    };
    // 8:50:00 is second 31800. One second more is 31801 on day 40209; nine hours less is -600,
    // which becomes second 85800 of day 40208. In the last row 30 - 60 gives second 86370 of day
    // -1, and its fraction is subtracted because the day is negative.
    const Row rows[] = {
        {"a second", u"s", 1, u"1/31/2010 8:50:00 AM", 40209 + 31801 / 86400.0,
            "Date 2010-01-31 08:50:01"},
        {"hours back over midnight", u"h", -9, u"1/31/2010 8:50:00 AM", 40208 + 85800 / 86400.0,
            "Date 2010-01-30 23:50:00"},
        {"a minute back over day 0", u"n", -1, u"12:00:30 AM", -1 - 86370 / 86400.0,
            "Date 1899-12-29 23:59:30"},
    };
    for (const auto& r : rows) {
        auto got = call(ctx, u"DateAdd", {text(r.interval), integer(r.count), date(r.from)});
        EXPECT_EQ(test::describe(got), r.expected) << r.name;
        // asDate() below needs a successful result of subtype Date; on another subtype it would
        // stop a debug build.
        ASSERT_TRUE(got.ok() && got.value().is(Type::Date)) << r.name;
        // Exact equality without a tolerance: the result must be the same double as day plus
        // seconds / 86400.
        EXPECT_EQ(got.value().asDate(), r.serial) << r.name;
    }
}

TEST(DateFunctions, DateDiffCountsBoundaries)
{
    // One second before newYear, yet in another minute, day and year, so a count of elapsed units
    // would give 0 where 1 is expected.
    const Value newYearsEve = date(u"12/31/2002 11:59:59 PM");
    const Value newYear = date(u"1/1/2003");
    // Most intervals count the boundaries crossed, not the time elapsed. From the first quarter of
    // 2003 to the second of 2004 is 4 + 1 = 5. "w" instead counts whole blocks of seven days, and
    // "ww" counts starts of the week, which move with the first-day argument. From 11 PM on day -1
    // to 1 AM on day 0 is 2 hours, though the raw serials differ by 2 whole days. The full range
    // is 3615899 * 86400 seconds, about 3.1e11, too many for a Long.
    check({
        {"years across one second", u"DateDiff", {text(u"yyyy"), newYearsEve, newYear}, "Long 1"},
        {"quarters", u"DateDiff", {text(u"q"), date(u"3/31/2003"), date(u"4/1/2004")}, "Long 5"},
        {"months backwards", u"DateDiff", {text(u"m"), date(u"3/1/2003"), date(u"1/31/2003")},
            "Long -2"},
        {"days across midnight", u"DateDiff", {text(u"d"), newYearsEve, newYear}, "Long 1"},
        {"seconds", u"DateDiff", {text(u"s"), newYearsEve, newYear}, "Long 1"},
        {"minutes", u"DateDiff", {text(u"n"), newYearsEve, newYear}, "Long 1"},
        {"hours within one hour", u"DateDiff", {text(u"h"), text(u"10:00"), text(u"10:59")},
            "Long 0"},
        {"hours across day 0", u"DateDiff",
            {text(u"h"), date(u"12/29/1899 11:00 PM"), date(u"12/30/1899 1:00 AM")}, "Long 2"},
        // Thursday 1/2/2003 to Wednesday 1/8/2003: no whole week, but one Sunday.
        {"whole weeks", u"DateDiff", {text(u"w"), date(u"1/2/2003"), date(u"1/8/2003")}, "Long 0"},
        {"calendar weeks", u"DateDiff", {text(u"ww"), date(u"1/2/2003"), date(u"1/8/2003")},
            "Long 1"},
        {"calendar weeks from Thursday", u"DateDiff",
            {text(u"ww"), date(u"1/2/2003"), date(u"1/8/2003"), integer(5)}, "Long 0"},
        {"whole weeks backwards", u"DateDiff", {text(u"w"), date(u"1/16/2003"), date(u"1/2/2003")},
            "Long -2"},
        {"the whole range in days", u"DateDiff",
            {text(u"d"), date(u"1/1/100"), date(u"12/31/9999")}, "Long 3615899"},
        {"Null date", u"DateDiff", {text(u"d"), Value::null(), newYear}, "Null"},
        {"the whole range in seconds", u"DateDiff",
            {text(u"s"), date(u"1/1/100"), date(u"12/31/9999")}, "Error 6"},
        {"unknown interval", u"DateDiff", {text(u"days"), newYearsEve, newYear}, "Error 5"},
        {"first week of year 4", u"DateDiff",
            {text(u"d"), newYearsEve, newYear, integer(1), integer(4)}, "Error 5"},
        {"a date that is no date", u"DateDiff", {text(u"d"), text(u"soon"), newYear}, "Error 13"},
    });
}

TEST(DateFunctions, DatePartAndWeeksOfTheYear)
{
    const Value when = date(u"8/14/2003 10:30:15 PM"); // a Thursday
    // Day 226 is the 212 days of January to July plus 14. By default week 1 holds 1 January and
    // weeks start on Sunday: 1 January 2005 is a Saturday, so the next day already opens week 2.
    // The other two rules can place a date in a neighbouring year's week. With full weeks only,
    // 2004 starts on Sunday the 4th, so the 3rd still belongs to week 52 of 2003.
    check({
        {"year", u"DatePart", {text(u"yyyy"), when}, "Integer 2003"},
        {"quarter", u"DatePart", {text(u"q"), when}, "Integer 3"},
        {"day of year", u"DatePart", {text(u"y"), when}, "Integer 226"},
        {"day of a leap year", u"DatePart", {text(u"y"), date(u"12/31/2004")}, "Integer 366"},
        {"weekday", u"DatePart", {text(u"w"), when}, "Integer 5"},
        {"weekday from Monday", u"DatePart", {text(u"w"), when, integer(2)}, "Integer 4"},
        {"seconds", u"DatePart", {text(u"s"), when}, "Integer 15"},
        {"week of 1 January", u"DatePart", {text(u"ww"), date(u"1/1/2005")}, "Integer 1"},
        {"week after 1 January's Saturday", u"DatePart", {text(u"ww"), date(u"1/2/2005")},
            "Integer 2"},
        {"53rd week counted from 1 January", u"DatePart", {text(u"ww"), date(u"12/31/2003")},
            "Integer 53"},
        // Monday first with four days: the ISO weeks.
        {"early January in last year's week", u"DatePart",
            {text(u"ww"), date(u"1/1/2005"), integer(2), integer(2)}, "Integer 53"},
        {"late December in next year's week", u"DatePart",
            {text(u"ww"), date(u"12/29/2003"), integer(2), integer(2)}, "Integer 1"},
        {"first four-day week", u"DatePart",
            {text(u"ww"), date(u"1/5/2004"), integer(2), integer(2)}, "Integer 2"},
        {"before the first full week", u"DatePart",
            {text(u"ww"), date(u"1/3/2004"), integer(1), integer(3)}, "Integer 52"},
        {"first full week", u"DatePart", {text(u"ww"), date(u"1/4/2004"), integer(1), integer(3)},
            "Integer 1"},
        {"Null date", u"DatePart", {text(u"d"), Value::null()}, "Null"},
        {"unknown interval", u"DatePart", {text(u"yy"), when}, "Error 5"},
        {"first day of week -1", u"DatePart", {text(u"w"), when, integer(-1)}, "Error 5"},
        {"Null first week of year", u"DatePart", {text(u"ww"), when, integer(1), Value::null()},
            "Error 94"},
    });
}

TEST(DateFunctions, MonthAndWeekdayNames)
{
    // Numbers out of range are refused here, not carried as in DateSerial. A weekday number is
    // relative to the first day: the third day from Saturday is (3 + 7 - 2) mod 7 + 1 = 2, which
    // is Monday. A Null month or weekday is error 94, although Month and Weekday themselves return
    // Null for a Null date.
    check({
        {"month", u"MonthName", {integer(1)}, "String \"January\""},
        {"abbreviated month", u"MonthName", {integer(9), Value::boolean(true)}, "String \"Sep\""},
        {"omitted abbreviate", u"MonthName", {integer(12), omitted}, "String \"December\""},
        {"month from a text", u"MonthName", {text(u"2")}, "String \"February\""},
        {"month 13", u"MonthName", {integer(13)}, "Error 5"},
        {"month 0", u"MonthName", {integer(0)}, "Error 5"},
        {"Null month", u"MonthName", {Value::null()}, "Error 94"},
        {"month that is no number", u"MonthName", {text(u"May")}, "Error 13"},
        {"weekday", u"WeekdayName", {integer(1)}, "String \"Sunday\""},
        {"abbreviated weekday", u"WeekdayName", {integer(7), Value::boolean(true)},
            "String \"Sat\""},
        {"counted from Monday", u"WeekdayName", {integer(1), omitted, integer(2)},
            "String \"Monday\""},
        {"counted from Saturday, wrapping", u"WeekdayName",
            {integer(3), Value::boolean(false), integer(7)}, "String \"Monday\""},
        {"weekday 8", u"WeekdayName", {integer(8)}, "Error 5"},
        {"first day of week 9", u"WeekdayName", {integer(1), omitted, integer(9)}, "Error 5"},
        {"Null weekday", u"WeekdayName", {Value::null()}, "Error 94"},
    });
}

// The clock's reading cannot be known in advance, so the test checks subtype, range and the flag
// each call leaves in its context.
TEST(DateFunctions, TheClockIsNondeterministic)
{
    for (std::u16string_view fn : {u"Now", u"Date", u"Time", u"Timer"}) {
        // A fresh context for each function; in a shared one, the flag set by the first call would
        // make the later checks pass.
        TestContext ctx;
        auto got = call(ctx, fn, {});
        ASSERT_TRUE(got.ok()) << narrow(fn);
        EXPECT_TRUE(ctx.nondeterministic()) << narrow(fn);
        const Value& v = got.value();
        // Timer answers in seconds since midnight as a Single, so it is checked apart and skips
        // the Date checks below.
        if (fn == u"Timer") {
            ASSERT_TRUE(v.is(Type::Single));
            EXPECT_GE(v.asSingle(), 0.0f);
            EXPECT_LT(v.asSingle(), 86400.0f);
            continue;
        }
        ASSERT_TRUE(v.is(Type::Date)) << narrow(fn);
        if (fn == u"Date") {
            // A whole serial means the date carries no time of day.
            EXPECT_EQ(v.asDate(), std::floor(v.asDate()));
            EXPECT_TRUE(isValidDay(int64_t(v.asDate())));
        } else if (fn == u"Time") {
            // A time alone lies on day 0, so its serial is just the fraction, from 0 up to but not
            // including 1.
            EXPECT_GE(v.asDate(), 0.0);
            EXPECT_LT(v.asDate(), 1.0);
        } else {
            EXPECT_GT(v.asDate(), 36526.0); // after 2000
        }
    }
}
