// The date and time built-ins, called through their table as the engine calls them.
#include "base/engine/Coerce.h"
#include "base/engine/Dates.h"
#include "base/engine/builtins/Builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace script;

namespace {

// Calls the date and time built-ins with ready-made Values, without evaluating a script. A name is
// looked up in dateBuiltins() and run through callBuiltin with a small Context that lets every
// charge pass and remembers whether a function reported itself as nondeterministic. Most tests are
// tables: each row is called, then its subtype and its text from toText, or its error number, is
// compared. Input dates are mostly written as text and read by parseDateText, so a fault in
// parsing or formatting also shows up in these rows.
class TestContext : public Context {
public:
    const EngineSettings& settings() const override { return m_settings; }
    // Accepts any amount, so a call is never refused for its cost and the rows see the functions'
    // own results and errors.
    bool charge(uint64_t) override { return true; }
    // Sets the flag and never clears it, so a test that reads it needs a new context for each
    // function it calls.
    void markNondeterministic() override { nondeterministic = true; }

    bool nondeterministic = false;

private:
    EngineSettings m_settings;
};

// Cuts each UTF-16 unit to one char so that gtest can print the text. This keeps ASCII intact,
// which is all the expected texts here contain.
std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// Setting bit 0x20 turns an ASCII capital into its small letter, so 'D' (0x44) and 'd' (0x64)
// compare equal. That is enough for function names made of letters; it is no general case folding.
bool sameName(std::u16string_view a, std::u16string_view b)
{
    // Must come first: the loop runs to a's length and indexes b with the same counter.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

// Finds the table entry by name and runs it through callBuiltin, so the rows exercise the shared
// calling path as well as the function itself.
Result<Value> call(Context& ctx, std::u16string_view name, const std::vector<Value>& args)
{
    for (const auto& b : dateBuiltins())
        if (sameName(b.name, name)) {
            // The count is checked against the entry's limits here, so a badly written row is
            // reported under the function's name. These are non-fatal checks, and the call still
            // goes ahead.
            EXPECT_GE(args.size(), b.minArgs) << narrow(name);
            EXPECT_LE(args.size(), b.maxArgs) << narrow(name);
            return callBuiltin(b, ctx, args);
        }
    // gtest's fatal assertions need a function returning void, so an unknown name is recorded as a
    // failure and an Empty value goes back to the caller.
    ADD_FAILURE() << "no built-in " << narrow(name);
    return Value();
}

// Builds a Date value from text. If the text cannot be read, the test is marked as failed and day
// 0 is used, since an empty optional has no serial to take.
Value date(std::u16string_view text)
{
    auto serial = parseDateText(text);
    EXPECT_TRUE(serial.has_value()) << narrow(text);
    return Value::date(serial.value_or(0));
}
Value text(std::u16string s) { return Value::string(std::move(s)); }
Value integer(int16_t n) { return Value::integer(n); }
// Stands for an argument left out between commas, so a later one can still be given: {integer(1),
// omitted, integer(2)} is WeekdayName(1, , 2).
const Value omitted = Value::missing();

// One call and what it must give: a subtype with its CStr text, or an error number.
struct Row {
    const char* name;
    std::u16string_view fn;
    std::vector<Value> args;
    // Compared for successful calls alone; a row that expects an error leaves it at the default.
    Type type = Type::Empty;
    // The text of the result, ignored when the result is Null, because Null has no text to show.
    std::u16string want;
    // Zero means the call must succeed; any other number is the error it must give.
    int error = 0;
};

// Makes a row that expects an error. Subtype and text get placeholders, which check() does not
// read once error is non-zero.
Row fails(const char* name, std::u16string_view fn, std::vector<Value> args, int error)
{
    return {name, fn, std::move(args), Type::Empty, u"", error};
}

// Runs the rows in order with one shared context. A wrong success or failure ends the table at
// once, because the value or error needed next does not exist; a wrong number, subtype or text is
// reported and the following rows still run.
void check(const std::vector<Row>& rows)
{
    TestContext ctx;
    for (const auto& r : rows) {
        auto got = call(ctx, r.fn, r.args);
        if (r.error) {
            ASSERT_FALSE(got.ok()) << r.name;
            EXPECT_EQ(got.error().number, r.error) << r.name;
            continue;
        }
        ASSERT_TRUE(got.ok()) << r.name << ": error " << got.error().number;
        // Compared as int so that a mismatch prints as two numbers.
        EXPECT_EQ(int(got.value().type()), int(r.type)) << r.name;
        // Converting Null to text is an error, so for a Null result the subtype is the whole
        // check.
        if (!got.value().is(Type::Null)) {
            auto shown = toText(ctx, got.value());
            ASSERT_TRUE(shown.ok()) << r.name;
            EXPECT_EQ(narrow(shown.value()), narrow(r.want)) << r.name;
        }
    }
}

} // namespace

TEST(DateFunctions, DateSerialAndTimeSerialCarryOverflowingParts)
{
    // Months carry into years first, then days count on from the first of that month: in 1996
    // month 0 is December 1995, so month -1 with day 10 is 11/10/1995, and February 30, 1995 runs
    // two days over into 3/2. A two-digit year is widened before the carry, so 95 with month 13
    // lands in 1996. A part that does not fit Integer, such as 40000, gives 6; parts that fit but
    // lead outside the years 100 to 9999 give 5. TimeSerial carries the same way, and -1 hour
    // lands on the day before day 0.
    check({
        {"plain date", u"DateSerial", {integer(2003), integer(1), integer(2)}, Type::Date,
            u"1/2/2003"},
        {"month 13 is next January", u"DateSerial", {integer(2003), integer(13), integer(1)},
            Type::Date, u"1/1/2004"},
        {"day 0 is the month's eve", u"DateSerial", {integer(2003), integer(3), integer(0)},
            Type::Date, u"2/28/2003"},
        {"negative month", u"DateSerial", {integer(1996), integer(-1), integer(10)}, Type::Date,
            u"11/10/1995"},
        {"day past the month's end", u"DateSerial", {integer(1995), integer(2), integer(30)},
            Type::Date, u"3/2/1995"},
        {"two-digit year 29", u"DateSerial", {integer(29), integer(1), integer(1)}, Type::Date,
            u"1/1/2029"},
        {"two-digit year 95 with carry", u"DateSerial", {integer(95), integer(13), integer(10)},
            Type::Date, u"1/10/1996"},
        {"first valid day", u"DateSerial", {integer(100), integer(1), integer(1)}, Type::Date,
            u"1/1/100"},
        {"last valid day", u"DateSerial", {integer(9999), integer(12), integer(31)}, Type::Date,
            u"12/31/9999"},
        {"numeric texts and rounding", u"DateSerial",
            {text(u"2003"), Value::doubleValue(1.5), integer(2)}, Type::Date, u"2/2/2003"},
        fails("past 9999", u"DateSerial", {integer(9999), integer(12), integer(32)}, 5),
        fails("before year 100", u"DateSerial", {integer(100), integer(1), integer(0)}, 5),
        fails("day beyond Integer", u"DateSerial",
            {integer(2003), integer(1), Value::longValue(40000)}, 6),
        fails("Null year", u"DateSerial", {Value::null(), integer(1), integer(1)}, 94),
        fails("text that is no number", u"DateSerial", {text(u"x"), integer(1), integer(1)}, 13),
        {"plain time", u"TimeSerial", {integer(10), integer(30), integer(15)}, Type::Date,
            u"10:30:15 AM"},
        {"75 minutes", u"TimeSerial", {integer(12), integer(75), integer(0)}, Type::Date,
            u"1:15:00 PM"},
        {"the documented 12 - 6, -15", u"TimeSerial", {integer(6), integer(-15), integer(0)},
            Type::Date, u"5:45:00 AM"},
        {"midnight", u"TimeSerial", {integer(0), integer(0), integer(0)}, Type::Date,
            u"12:00:00 AM"},
        {"25 hours reach the next day", u"TimeSerial", {integer(25), integer(0), integer(0)},
            Type::Date, u"12/31/1899 1:00:00 AM"},
        {"before midnight of day 0", u"TimeSerial", {integer(-1), integer(0), integer(0)},
            Type::Date, u"12/29/1899 11:00:00 PM"},
        fails("Null second", u"TimeSerial", {integer(1), integer(1), Value::null()}, 94),
    });
}

TEST(DateFunctions, FieldsOfADate)
{
    // Year, month, day, hour, minute and second all differ here, so a function that returned
    // another one's field could not pass. The evening time also separates hour 22 from hour 10.
    const Value when = date(u"1/2/2003 10:30:15 PM");
    // Serial 37623 is 1/2/2003 and its fraction is the time of day. Below zero the fraction still
    // counts forward from midnight: -1.25 is 12/29/1899 at 6 AM, not 6 PM on the day before.
    // 37623.9999999 lies about 0.009 seconds before midnight, so rounding to whole seconds moves
    // it to January 3, and Day gives 3. A Null date gives Null, but a Null first day of week is
    // error 94. Serial 3e6 lies past 12/31/9999 and gives 6.
    check({
        {"year", u"Year", {when}, Type::Integer, u"2003"},
        {"month", u"Month", {when}, Type::Integer, u"1"},
        {"day", u"Day", {when}, Type::Integer, u"2"},
        {"hour", u"Hour", {when}, Type::Integer, u"22"},
        {"minute", u"Minute", {when}, Type::Integer, u"30"},
        {"second", u"Second", {when}, Type::Integer, u"15"},
        {"weekday of a Thursday", u"Weekday", {when}, Type::Integer, u"5"},
        {"weekday from Monday", u"Weekday", {when, integer(2)}, Type::Integer, u"4"},
        {"weekday with the system's first day", u"Weekday", {when, integer(0)}, Type::Integer,
            u"5"},
        {"a date text", u"Month", {text(u"March 4, 1999")}, Type::Integer, u"3"},
        {"a number is a serial", u"Year", {Value::doubleValue(37623.5)}, Type::Integer, u"2003"},
        {"Empty is day 0", u"Year", {Value()}, Type::Integer, u"1899"},
        {"negative serial keeps its time", u"Hour", {Value::doubleValue(-1.25)}, Type::Integer,
            u"6"},
        {"a moment before midnight rounds to the next day", u"Day", {Value::date(37623.9999999)},
            Type::Integer, u"3"},
        {"Null gives Null", u"Year", {Value::null()}, Type::Null, u""},
        {"Null weekday", u"Weekday", {Value::null()}, Type::Null, u""},
        fails("a text that is no date", u"Day", {text(u"soon")}, 13),
        fails("a serial beyond 9999", u"Year", {Value::doubleValue(3e6)}, 6),
        fails("first day of week 8", u"Weekday", {when, integer(8)}, 5),
        fails("Null first day of week", u"Weekday", {when, Value::null()}, 94),
        {"date part", u"DateValue", {text(u"1/2/2003 10:30 PM")}, Type::Date, u"1/2/2003"},
        {"date part of a time", u"DateValue", {text(u"10:30")}, Type::Date, u"12:00:00 AM"},
        {"time part", u"TimeValue", {text(u"1/2/2003 10:30 PM")}, Type::Date, u"10:30:00 PM"},
        {"time part before 1899", u"TimeValue", {Value::date(-1.25)}, Type::Date, u"6:00:00 AM"},
        {"Null date value", u"DateValue", {Value::null()}, Type::Null, u""},
        fails("no date", u"TimeValue", {text(u"25:00")}, 13),
    });
}

TEST(DateFunctions, DateAddKeepsDatesValid)
{
    // The 31st is chosen because a step to a shorter month has to pull the day back.
    const Value jan31 = date(u"31-Jan-10");
    // Years, quarters and months move the calendar month and then limit the day to that month's
    // length: January 31 plus a quarter is April 30, plus a month February 28, or 29 in 1996. "y",
    // "d" and "w" all add single days; "ww" adds seven. Six hours before day 0 is serial -1.75,
    // not -0.25, so the sum cannot be made on the raw serial. The count is rounded, 1.6 becoming
    // 2. A result outside the valid years gives 5, whereas reading a serial out of range gives 6.
    check({
        {"a year", u"DateAdd", {text(u"yyyy"), integer(1), jan31}, Type::Date, u"1/31/2011"},
        {"a quarter to a shorter month", u"DateAdd", {text(u"q"), integer(1), jan31}, Type::Date,
            u"4/30/2010"},
        {"a month to February", u"DateAdd", {text(u"m"), integer(1), jan31}, Type::Date,
            u"2/28/2010"},
        {"a month to a leap February", u"DateAdd", {text(u"m"), integer(1), date(u"1/31/1996")},
            Type::Date, u"2/29/1996"},
        {"a month back", u"DateAdd", {text(u"M"), integer(-1), jan31}, Type::Date, u"12/31/2009"},
        {"day of year, day and weekday add days", u"DateAdd", {text(u"y"), integer(1), jan31},
            Type::Date, u"2/1/2010"},
        {"weekday", u"DateAdd", {text(u"w"), integer(1), jan31}, Type::Date, u"2/1/2010"},
        {"a week", u"DateAdd", {text(u"ww"), integer(1), jan31}, Type::Date, u"2/7/2010"},
        {"an hour", u"DateAdd", {text(u"h"), integer(1), text(u"31-Jan-10 08:50:00")}, Type::Date,
            u"1/31/2010 9:50:00 AM"},
        {"a minute", u"DateAdd", {text(u"n"), integer(1), text(u"31-Jan-10 08:50:00")}, Type::Date,
            u"1/31/2010 8:51:00 AM"},
        {"a second", u"DateAdd", {text(u"s"), integer(1), text(u"31-Jan-10 08:50:00")}, Type::Date,
            u"1/31/2010 8:50:01 AM"},
        {"the time stays with months", u"DateAdd",
            {text(u"m"), integer(1), text(u"1/31/2010 6:00 PM")}, Type::Date,
            u"2/28/2010 6:00:00 PM"},
        {"hours across day 0", u"DateAdd", {text(u"h"), integer(-6), date(u"12/30/1899")},
            Type::Date, u"12/29/1899 6:00:00 PM"},
        {"a fractional count is rounded", u"DateAdd", {text(u"d"), Value::doubleValue(1.6), jan31},
            Type::Date, u"2/2/2010"},
        {"to the last day", u"DateAdd", {text(u"d"), integer(1), date(u"12/30/9999")}, Type::Date,
            u"12/31/9999"},
        {"Null date gives Null", u"DateAdd", {text(u"d"), integer(1), Value::null()}, Type::Null,
            u""},
        fails("past 9999", u"DateAdd", {text(u"d"), integer(2), date(u"12/30/9999")}, 5),
        fails("before year 100 by years", u"DateAdd",
            {text(u"yyyy"), integer(-1), date(u"6/1/100")}, 5),
        fails("unknown interval", u"DateAdd", {text(u"x"), integer(1), jan31}, 5),
        fails("Null interval", u"DateAdd", {Value::null(), integer(1), jan31}, 94),
        fails("Null count", u"DateAdd", {text(u"d"), Value::null(), jan31}, 94),
        fails("a count that is no number", u"DateAdd", {text(u"d"), text(u"one"), jan31}, 13),
        fails("a date that is no date", u"DateAdd", {text(u"d"), integer(1), text(u"soon")}, 13),
    });
}

// Compares the serials themselves instead of their text. Text is rounded to the second, so it
// would hide a tiny error left by adding fractions of a day, and two dates that look alike in a
// script would then not be equal.
TEST(DateFunctions, DateAddOfTimesGivesWholeSeconds)
{
    TestContext ctx;
    // Hides the outer Row within this test: these rows need a start, a count and an expected date,
    // and no error case.
    struct Row {
        const char* name;
        const char16_t* interval;
        int16_t count;
        std::u16string from;
        std::u16string want;
    };
    const Row rows[] = {
        {"a second", u"s", 1, u"1/31/2010 8:50:00 AM", u"1/31/2010 8:50:01 AM"},
        {"hours back over midnight", u"h", -9, u"1/31/2010 8:50:00 AM", u"1/30/2010 11:50:00 PM"},
        {"a minute back over day 0", u"n", -1, u"12:00:30 AM", u"12/29/1899 11:59:30 PM"},
    };
    for (const auto& r : rows) {
        auto got = call(ctx, u"DateAdd", {text(r.interval), integer(r.count), date(r.from)});
        ASSERT_TRUE(got.ok()) << r.name;
        ASSERT_TRUE(got.value().is(Type::Date)) << r.name;
        // Exact equality is intended: the sum must be the very Double that parsing the expected
        // text gives, so a tolerance here would defeat the test.
        EXPECT_EQ(got.value().asDate(), date(r.want).asDate()) << r.name;
    }
}

TEST(DateFunctions, DateDiffCountsBoundaries)
{
    // These two moments are one second apart yet on either side of a year, day, hour, minute and
    // second boundary, so the units tested with them all give 1.
    const Value newYearsEve = date(u"12/31/2002 11:59:59 PM");
    const Value newYear = date(u"1/1/2003");
    // Most units count the boundaries crossed, not the time elapsed: 3/31/2003 to 4/1/2004 passes
    // five quarter starts, and 10:00 to 10:59 passes no hour. "w" is the exception and divides the
    // days by seven, so six days give 0, while "ww" counts the starts of weeks and depends on the
    // first day given. The two hours across day 0 run from serial -1.958 to 0.042, which plain
    // subtraction would take for two days. The full range is 3615899 days; times 86400 that
    // exceeds a Long, hence error 6.
    check({
        {"years across one second", u"DateDiff", {text(u"yyyy"), newYearsEve, newYear}, Type::Long,
            u"1"},
        {"quarters", u"DateDiff", {text(u"q"), date(u"3/31/2003"), date(u"4/1/2004")}, Type::Long,
            u"5"},
        {"months backwards", u"DateDiff", {text(u"m"), date(u"3/1/2003"), date(u"1/31/2003")},
            Type::Long, u"-2"},
        {"days across midnight", u"DateDiff", {text(u"d"), newYearsEve, newYear}, Type::Long, u"1"},
        {"seconds", u"DateDiff", {text(u"s"), newYearsEve, newYear}, Type::Long, u"1"},
        {"minutes", u"DateDiff", {text(u"n"), newYearsEve, newYear}, Type::Long, u"1"},
        {"hours within one hour", u"DateDiff", {text(u"h"), text(u"10:00"), text(u"10:59")},
            Type::Long, u"0"},
        {"hours across day 0", u"DateDiff",
            {text(u"h"), date(u"12/29/1899 11:00 PM"), date(u"12/30/1899 1:00 AM")}, Type::Long,
            u"2"},
        // Thursday 1/2/2003 to Wednesday 1/8/2003: no whole week, but one Sunday.
        {"whole weeks", u"DateDiff", {text(u"w"), date(u"1/2/2003"), date(u"1/8/2003")}, Type::Long,
            u"0"},
        {"calendar weeks", u"DateDiff", {text(u"ww"), date(u"1/2/2003"), date(u"1/8/2003")},
            Type::Long, u"1"},
        {"calendar weeks from Thursday", u"DateDiff",
            {text(u"ww"), date(u"1/2/2003"), date(u"1/8/2003"), integer(5)}, Type::Long, u"0"},
        {"whole weeks backwards", u"DateDiff", {text(u"w"), date(u"1/16/2003"), date(u"1/2/2003")},
            Type::Long, u"-2"},
        {"the whole range in days", u"DateDiff",
            {text(u"d"), date(u"1/1/100"), date(u"12/31/9999")}, Type::Long, u"3615899"},
        {"Null date", u"DateDiff", {text(u"d"), Value::null(), newYear}, Type::Null, u""},
        fails("the whole range in seconds", u"DateDiff",
            {text(u"s"), date(u"1/1/100"), date(u"12/31/9999")}, 6),
        fails("unknown interval", u"DateDiff", {text(u"days"), newYearsEve, newYear}, 5),
        fails("first week of year 4", u"DateDiff",
            {text(u"d"), newYearsEve, newYear, integer(1), integer(4)}, 5),
        fails("a date that is no date", u"DateDiff", {text(u"d"), text(u"soon"), newYear}, 13),
    });
}

TEST(DateFunctions, DatePartAndWeeksOfTheYear)
{
    const Value when = date(u"8/14/2003 10:30:15 PM"); // a Thursday
    // By default week 1 holds January 1 and a new week starts on Sunday. January 1, 2005 is a
    // Saturday, so the very next day is in week 2. With four days required, a week belongs to the
    // year holding most of it: January 1, 2005 sits in a week with two days in 2005 and counts as
    // week 53 of 2004, while December 29, 2003 starts a week with four days in 2004 and is week 1.
    // With full weeks required, January 3, 2004 still belongs to week 52 of 2003, as the first
    // full week starts on the 4th.
    check({
        {"year", u"DatePart", {text(u"yyyy"), when}, Type::Integer, u"2003"},
        {"quarter", u"DatePart", {text(u"q"), when}, Type::Integer, u"3"},
        {"day of year", u"DatePart", {text(u"y"), when}, Type::Integer, u"226"},
        {"day of a leap year", u"DatePart", {text(u"y"), date(u"12/31/2004")}, Type::Integer,
            u"366"},
        {"weekday", u"DatePart", {text(u"w"), when}, Type::Integer, u"5"},
        {"weekday from Monday", u"DatePart", {text(u"w"), when, integer(2)}, Type::Integer, u"4"},
        {"seconds", u"DatePart", {text(u"s"), when}, Type::Integer, u"15"},
        {"week of 1 January", u"DatePart", {text(u"ww"), date(u"1/1/2005")}, Type::Integer, u"1"},
        {"week after 1 January's Saturday", u"DatePart", {text(u"ww"), date(u"1/2/2005")},
            Type::Integer, u"2"},
        {"53rd week counted from 1 January", u"DatePart", {text(u"ww"), date(u"12/31/2003")},
            Type::Integer, u"53"},
        // Monday first with four days: the ISO weeks.
        {"early January in last year's week", u"DatePart",
            {text(u"ww"), date(u"1/1/2005"), integer(2), integer(2)}, Type::Integer, u"53"},
        {"late December in next year's week", u"DatePart",
            {text(u"ww"), date(u"12/29/2003"), integer(2), integer(2)}, Type::Integer, u"1"},
        {"first four-day week", u"DatePart",
            {text(u"ww"), date(u"1/5/2004"), integer(2), integer(2)}, Type::Integer, u"2"},
        {"before the first full week", u"DatePart",
            {text(u"ww"), date(u"1/3/2004"), integer(1), integer(3)}, Type::Integer, u"52"},
        {"first full week", u"DatePart", {text(u"ww"), date(u"1/4/2004"), integer(1), integer(3)},
            Type::Integer, u"1"},
        {"Null date", u"DatePart", {text(u"d"), Value::null()}, Type::Null, u""},
        fails("unknown interval", u"DatePart", {text(u"yy"), when}, 5),
        fails("first day of week -1", u"DatePart", {text(u"w"), when, integer(-1)}, 5),
        fails("Null first week of year", u"DatePart",
            {text(u"ww"), when, integer(1), Value::null()}, 94),
    });
}

TEST(DateFunctions, MonthAndWeekdayNames)
{
    // WeekdayName takes a position in the week, not a fixed day: with Saturday (7) first, position
    // 3 counts Saturday, Sunday, Monday and so wraps past the week's end. Numbers outside 1 to 12
    // or 1 to 7 give 5. Null gives 94 here, unlike the functions that read a field of a date, and
    // a month's name is not accepted in place of its number.
    check({
        {"month", u"MonthName", {integer(1)}, Type::String, u"January"},
        {"abbreviated month", u"MonthName", {integer(9), Value::boolean(true)}, Type::String,
            u"Sep"},
        {"omitted abbreviate", u"MonthName", {integer(12), omitted}, Type::String, u"December"},
        {"month from a text", u"MonthName", {text(u"2")}, Type::String, u"February"},
        fails("month 13", u"MonthName", {integer(13)}, 5),
        fails("month 0", u"MonthName", {integer(0)}, 5),
        fails("Null month", u"MonthName", {Value::null()}, 94),
        fails("month that is no number", u"MonthName", {text(u"May")}, 13),
        {"weekday", u"WeekdayName", {integer(1)}, Type::String, u"Sunday"},
        {"abbreviated weekday", u"WeekdayName", {integer(7), Value::boolean(true)}, Type::String,
            u"Sat"},
        {"counted from Monday", u"WeekdayName", {integer(1), omitted, integer(2)}, Type::String,
            u"Monday"},
        {"counted from Saturday, wrapping", u"WeekdayName",
            {integer(3), Value::boolean(false), integer(7)}, Type::String, u"Monday"},
        fails("weekday 8", u"WeekdayName", {integer(8)}, 5),
        fails("first day of week 9", u"WeekdayName", {integer(1), omitted, integer(9)}, 5),
        fails("Null weekday", u"WeekdayName", {Value::null()}, 94),
    });
}

// The clock's value cannot be written down in advance, so the test checks each result's subtype
// and bounds, and that the function told its context that a repeated call may differ.
TEST(DateFunctions, TheClockIsNondeterministic)
{
    for (std::u16string_view fn : {u"Now", u"Date", u"Time", u"Timer"}) {
        // A new context for each function, since a flag left set by the one before would let a
        // silent function pass.
        TestContext ctx;
        auto got = call(ctx, fn, {});
        ASSERT_TRUE(got.ok()) << narrow(fn);
        EXPECT_TRUE(ctx.nondeterministic) << narrow(fn);
        const Value& v = got.value();
        // Timer gives seconds since midnight as a Single, so it stays below 86400, the number of
        // seconds in a day.
        if (fn == u"Timer") {
            ASSERT_TRUE(v.is(Type::Single));
            EXPECT_GE(v.asSingle(), 0.0f);
            EXPECT_LT(v.asSingle(), 86400.0f);
            continue;
        }
        ASSERT_TRUE(v.is(Type::Date)) << narrow(fn);
        if (fn == u"Date") {
            // Date must be a whole number of days; any fraction would be a time of day left in.
            EXPECT_EQ(v.asDate(), std::floor(v.asDate()));
            EXPECT_TRUE(isValidDay(int64_t(v.asDate())));
        } else if (fn == u"Time") {
            // Time is a bare fraction of a day, on day 0, so it stays below 1.
            EXPECT_GE(v.asDate(), 0.0);
            EXPECT_LT(v.asDate(), 1.0);
        } else {
            // Serial 36526 is 1/1/2000. The bound rules out a result that holds the time alone,
            // which would be less than 1.
            EXPECT_GT(v.asDate(), 36526.0); // after 2000
        }
    }
}
