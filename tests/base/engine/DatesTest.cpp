// Date serials: the calendar, reading date texts as CDate does, and the CStr rendering.
#include "base/engine/Dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

using namespace script;

namespace {

// Checks how calendar dates, numeric date serials and date texts convert into one another. The
// tests run from the bottom up: day numbers first, then the split of a serial into day and
// seconds, then rendering and parsing, and at the end rendering and parsing chained together. Each
// works through a local table of rows and prints the row's name when an expectation fails. January
// 2, 2003, serial 37623, recurs through the tables as the ordinary case beside the edges of the
// range.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Texts such as "1/2" name no year and are expected to land in the current one, so the wanted
// serial has to be computed at run time. Local time is used, and tm_year counts from 1900, hence
// the addition.
int thisYear()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// A serial counts days, so an hour is 1/24 of it: 10.5 * kHour is 10:30 in the morning.
constexpr double kHour = 1.0 / 24;

} // namespace

TEST(Dates, DayNumbersRoundTripAtTheEdges)
{
    struct Row {
        const char* name;
        int y, m, d;
        int64_t day;
        int weekday;
    };
    // Day 0 is December 30, 1899, and weekdays run from 1 for Sunday to 7 for Saturday. March 1,
    // 1900 is day 61 only because that February has 28 days; a leap day there would shift every
    // later date by one.
    const Row rows[] = {
        {"first valid day", 100, 1, 1, -657434, 6},
        {"day before day 0", 1899, 12, 29, -1, 6},
        {"day 0", 1899, 12, 30, 0, 7},
        {"1900 is no leap year", 1900, 3, 1, 61, 5},
        {"2000 is a leap year", 2000, 2, 29, 36585, 3},
        {"a Thursday", 2003, 1, 2, 37623, 5},
        {"2100 is no leap year", 2100, 3, 1, 73110, 2},
        {"last valid day", 9999, 12, 31, 2958465, 6},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(dayFromCivil(r.y, r.m, r.d), r.day) << r.name;
        int y, m, d;
        civilFromDay(r.day, y, m, d);
        // Packs the three fields into one number, 20000229 for February 29, 2000, so a single
        // expectation covers year, month and day and a failure prints a readable date.
        EXPECT_EQ(y * 10000 + m * 100 + d, r.y * 10000 + r.m * 100 + r.d) << r.name;
        EXPECT_EQ(weekdayOfDay(r.day), r.weekday) << r.name;
    }
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2004, 2), 29);
}

TEST(Dates, NegativeSerialsCountTheirTimeAwayFromZero)
{
    struct Row {
        const char* name;
        double serial;
        double linear;
        int64_t day;
        int64_t seconds;
    };
    // The whole part of a serial is the day and the size of its fraction is the time, even below
    // zero. So -1.25 is day -1 plus 0.25 of a day, 6 AM, and lies at -1 + 0.25 = -0.75 on a
    // continuous time line. Seconds are rounded, which can carry: -1.9999999 is day -1 at about
    // 86399.99 seconds, which becomes second 0 of day 0.
    const Row rows[] = {
        {"6 AM on day -1", -1.25, -0.75, -1, 21600},
        {"noon before day 0 is noon of day 0", -0.5, 0.5, 0, 43200},
        {"6 PM on day -2", -2.75, -1.25, -2, 64800},
        {"a moment before midnight rounds to the next day", -1.9999999, -1e-7, 0, 0},
        {"positive serial", 37623.5, 37623.5, 37623, 43200},
        {"half a second rounds up", 0.5 / 86400, 0.5 / 86400, 0, 1},
    };
    for (const auto& r : rows) {
        EXPECT_NEAR(linearFromSerial(r.serial), r.linear, 1e-9) << r.name;
        auto ds = splitSerial(r.serial);
        EXPECT_EQ(ds.day, r.day) << r.name;
        EXPECT_EQ(ds.seconds, r.seconds) << r.name;
    }
    // The way back takes the floor as the day and moves the remainder away from zero: -1.25 is day
    // -2 plus 0.75, giving -2.75. Exact comparison works because quarters have exact binary forms.
    EXPECT_DOUBLE_EQ(serialFromLinear(-0.75), -1.25);
    EXPECT_DOUBLE_EQ(serialFromLinear(-1.25), -2.75);
    EXPECT_DOUBLE_EQ(serialFromLinear(2.5), 2.5);
    EXPECT_DOUBLE_EQ(serialFromDayAndSeconds(-1, 21600), -1.25);
}

TEST(Dates, FormatsAsCStrDoes)
{
    struct Row {
        const char* name;
        double serial;
        const char* want;
    };
    // Midnight drops the time and day 0 drops the date; serial 0 is both and shows the time, so
    // the text is never empty. Rounding comes before that choice: 37623.9999999 turns into
    // midnight of the next day and is rendered without a time.
    const Row rows[] = {
        {"midnight shows the date alone", 37623, "1/2/2003"},
        {"day 0 shows the time alone", 0.75, "6:00:00 PM"},
        {"serial 0 is midnight of day 0", 0, "12:00:00 AM"},
        {"date and time", 37623 + 10.5 * kHour, "1/2/2003 10:30:00 AM"},
        {"noon", 37623.5, "1/2/2003 12:00:00 PM"},
        {"negative serial", -1.25, "12/29/1899 6:00:00 AM"},
        {"first valid day", -657434, "1/1/100"},
        {"last moment", 2958465 + 86399.0 / 86400, "12/31/9999 11:59:59 PM"},
        {"a moment before midnight rounds up", 37623.9999999, "1/3/2003"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(narrow(formatDateDefault(r.serial)), r.want) << r.name;
}

TEST(Dates, ParsesWhatCDateAccepts)
{
    const double jan2 = 37623;
    const double thisYearJan2 = double(dayFromCivil(thisYear(), 1, 2));
    struct Row {
        const char* name;
        std::u16string text;
        double want;
    };
    // Numbers are tried in several orders until one gives a real date. "2/30" cannot be a day in
    // February, so 30 becomes the year 1930 and the day defaults to 1. "29Feb01" fails as February
    // 29, 2001 and is read as February 1, 2029. Two-digit years up to 29 belong to the 2000s, from
    // 30 on to the 1900s.
    const Row rows[] = {
        {"month first", u"1/2/2003", jan2},
        {"dashes", u"1-2-2003", jan2},
        {"iso order", u"2003-01-02", jan2},
        {"iso with slashes", u"2003/1/2", jan2},
        {"day first when the month cannot be", u"13/1/2003", double(dayFromCivil(2003, 1, 13))},
        {"long month name", u"January 2, 2003", jan2},
        {"abbreviated month, day first", u"2 Jan 2003", jan2},
        {"dashed abbreviation", u"2-jan-03", jan2},
        {"long date with weekday", u"Thursday, January 02, 2003", jan2},
        {"month and year", u"Jan 2003", double(dayFromCivil(2003, 1, 1))},
        {"month and day in this year", u"1/2", thisYearJan2},
        {"named month and day in this year", u"Jan 2", thisYearJan2},
        {"two-digit year 29 is 2029", u"1/2/29", double(dayFromCivil(2029, 1, 2))},
        {"two-digit year 30 is 1930", u"1/2/30", double(dayFromCivil(1930, 1, 2))},
        {"year 100", u"1/1/100", -657434},
        {"year 9999", u"12/31/9999", 2958465},
        {"leap day", u"2/29/2000", 36585},
        {"hours and minutes", u"10:30", 10.5 * kHour},
        {"seconds and PM", u"10:30:15 PM", (22 * 3600 + 30 * 60 + 15) / 86400.0},
        {"bare hour with meridiem", u"10PM", 22 * kHour},
        {"midnight as 12 AM", u"12:00 AM", 0},
        {"noon as 12 PM", u"12:00:00 PM", 0.5},
        {"date then time", u"1/2/2003 10:30:00 AM", jan2 + 10.5 * kHour},
        {"time then date", u"10:30 1/2/2003", jan2 + 10.5 * kHour},
        {"before 1899 counts time away from zero", u"12/29/1899 6:00 AM", -1.25},
        {"spaces around", u"  1/2/2003  ", jan2},
        {"many spaces", std::u16string(300, u' ') + u"1/2/2003" + std::u16string(300, u'\t'), jan2},
        {"letter case", u"JANUARY 2 2003", jan2},
        {"commas between numbers", u"1,2,2003", jan2},
        {"an hour past 12 ignores the meridiem", u"13:55 AM", (13 * 60 + 55) / 1440.0},
        {"a point separates hours and minutes", u"13.50", (13 * 60 + 50) / 1440.0},
        {"a point before seconds", u"12.25.10", (12 * 3600 + 25 * 60 + 10) / 86400.0},
        {"a point after midnight", u"0.12", 12 / 1440.0},
        {"an impossible day and month tries the year first", u"29Feb01",
            double(dayFromCivil(2029, 2, 1))},
        {"numbers in every order", u"29-2-01", double(dayFromCivil(2029, 2, 1))},
        {"February 30 is February 1930", u"2/30", double(dayFromCivil(1930, 2, 1))},
        {"four digits are a year", u"2003/1", double(dayFromCivil(2003, 1, 1))},
    };
    for (const auto& r : rows) {
        auto got = parseDateText(r.text);
        // Ends the test here, since the next line dereferences the optional.
        ASSERT_TRUE(got.has_value()) << r.name;
        EXPECT_NEAR(*got, r.want, 1e-9) << r.name;
    }
}

TEST(Dates, RefusesWhatIsNoDate)
{
    // Several rows are near neighbours of accepted texts. "2/30/2003" has its year fixed by the
    // four digits, so no other order can rescue it as it does "2/30". "12.25.10" is a time, but
    // "12.25.2010" is neither a time nor a date, because points do not separate date numbers.
    const std::pair<const char*, std::u16string> rows[] = {
        {"empty", u""},
        {"blank", u"   "},
        {"a lone number", u"2003"},
        {"a word", u"hello"},
        {"month 13 and day 13", u"13/13/2003"},
        {"February 30", u"2/30/2003"},
        {"February 29 of a common year", u"2/29/1900"},
        {"year 10000", u"1/1/10000"},
        {"before year 100", u"1/1/099"},
        {"hour 24", u"24:00"},
        {"minute 60", u"10:60"},
        {"second 60", u"10:30:60"},
        {"a point before a year", u"12.25.2010"},
        {"points between date numbers", u"6.1.2002"},
        {"hour 24 with a point", u"24.12"},
        {"a year in the middle", u"1/2003/2"},
        {"meridiem alone", u"PM"},
        {"two times", u"10:30 11:30"},
        {"two months", u"Jan Feb 2003"},
        {"four numbers", u"1/2/3/4"},
        {"a stray colon", u"1/2/2003:"},
        {"an unknown word", u"1/2/2003 soon"},
        {"a non-ASCII letter", u"1/2/2003 \u00e9"},
        {"a weekday alone", u"Monday"},
    };
    for (const auto& [name, text] : rows)
        EXPECT_FALSE(parseDateText(text).has_value()) << name;
}

TEST(Dates, ParsesEveryRenderingBack)
{
    const double serials[] = {37623, 0.75, 37623 + 10.5 * kHour, -1.25, -657434, 2958465.5};
    for (double s : serials) {
        auto back = parseDateText(formatDateDefault(s));
        ASSERT_TRUE(back.has_value()) << s;
        EXPECT_NEAR(*back, s, 1e-9) << s;
        // The long form carries no time, so only the day can come back. The cast and std::trunc
        // both cut toward zero, which keeps -1.25 on day -1, where a floor would give -2.
        back = parseDateText(formatLongDate(int64_t(s)));
        ASSERT_TRUE(back.has_value()) << s;
        EXPECT_NEAR(*back, std::trunc(s), 1e-9) << s;
    }
}
