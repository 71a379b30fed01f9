// Built-in functions: the date and time family (Now, DateSerial, DateAdd, DatePart, Year ...).
#include "base/engine/CaseMapping.h"
#include "base/engine/Coerce.h"
#include "base/engine/Dates.h"
#include "base/engine/Error.h"
#include "base/engine/builtins/Builtins.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace script {
namespace {

using Args = std::span<const Value>;

constexpr int64_t kSecondsPerDay = 86400;

bool given(Args args, size_t i) { return i < args.size() && !args[i].is(Type::Error); }

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

struct LocalNow {
    int64_t day;
    int64_t seconds;
    int milliseconds;
};

LocalNow localNow()
{
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t t = std::time_t(floorDiv(ms, 1000));
    std::tm local{};
    localtime_r(&t, &local);
    return {dayFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
        int64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec, int(floorMod(ms, 1000))};
}

Result<Value> dateFn(Context& ctx, Args)
{
    ctx.markNondeterministic();
    return Value::date(double(localNow().day));
}

Result<Value> timeFn(Context& ctx, Args)
{
    ctx.markNondeterministic();
    return Value::date(double(localNow().seconds) / double(kSecondsPerDay));
}

Result<Value> nowFn(Context& ctx, Args)
{
    ctx.markNondeterministic();
    LocalNow n = localNow();
    return Value::date(serialFromDayAndSeconds(n.day, n.seconds));
}

Result<Value> timerFn(Context& ctx, Args)
{
    ctx.markNondeterministic();
    LocalNow n = localNow();
    return Value::single(float(double(n.seconds) + double(n.milliseconds / 10) / 100.0));
}

// A date argument as CDate reads it; a text that is no date is a type mismatch.
Result<double> dateArgument(const Context& ctx, const Value& v) { return toDateSerial(ctx, v); }

// firstdayofweek, as the row's DayOfWeek check let it through: 0 is the system's (Sunday for US
// English), 1 Sunday to 7 Saturday.
int firstDayOfWeek(const Context& ctx, Args args, size_t i)
{
    const int32_t n = checkedWhole(ctx, args, i, 1);
    return n == 0 ? 1 : int(n);
}

// firstweekofyear, as the row's WeekOfYear check let it through: 0 is the system's (the week of
// 1 January), 1 that week, 2 the first week with four days of the year, 3 the first full week.
int firstWeekOfYear(const Context& ctx, Args args, size_t i)
{
    const int32_t n = checkedWhole(ctx, args, i, 1);
    return n == 0 ? 1 : int(n);
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Result<Interval> intervalArgument(const Context& ctx, const Value& v)
{
    auto text = toText(ctx, v);
    if (!text)
        return text.error();
    const std::u16string s = asciiLowered(text.value());
    struct Name {
        std::u16string_view name;
        Interval interval;
    };
    static constexpr Name kNames[] = {{u"yyyy", Interval::Year}, {u"q", Interval::Quarter},
        {u"m", Interval::Month}, {u"y", Interval::DayOfYear}, {u"d", Interval::Day},
        {u"w", Interval::Weekday}, {u"ww", Interval::Week}, {u"h", Interval::Hour},
        {u"n", Interval::Minute}, {u"s", Interval::Second}};
    for (const auto& n : kNames)
        if (s == n.name)
            return n.interval;
    return raise(ErrorCode::InvalidCall);
}

Status acceptsInterval(const Context& ctx, const Value& v)
{
    auto interval = intervalArgument(ctx, v);
    if (!interval)
        return interval.error();
    return {};
}

// Position of a day in its week, 0 for the week's first day.
int64_t dayInWeek(int64_t dayNumber, int firstDay)
{
    return (weekdayOfDay(dayNumber) - firstDay + 7) % 7;
}

int64_t weekStart(int64_t dayNumber, int firstDay)
{
    return dayNumber - dayInWeek(dayNumber, firstDay);
}

int64_t firstDayOfWeekOne(int64_t year, int firstDay, int firstWeek)
{
    int64_t jan1 = dayFromCivil(year, 1, 1);
    int64_t offset = dayInWeek(jan1, firstDay);
    int64_t start = jan1 - offset;
    if ((firstWeek == 2 && offset > 3) || (firstWeek == 3 && offset > 0))
        start += 7;
    return start;
}

int64_t weekOfYear(int64_t dayNumber, int year, int firstDay, int firstWeek)
{
    int64_t start = firstDayOfWeekOne(year, firstDay, firstWeek);
    if (dayNumber < start)
        start = firstDayOfWeekOne(year - 1, firstDay, firstWeek);
    else if (firstWeek != 1 && dayNumber >= firstDayOfWeekOne(year + 1, firstDay, firstWeek))
        return 1;
    return (dayNumber - start) / 7 + 1;
}

Result<Value> checkedDate(int64_t day, int64_t seconds)
{
    if (!isValidDay(day))
        return raise(ErrorCode::InvalidCall);
    return Value::date(serialFromDayAndSeconds(day, seconds));
}

Result<Value> dateSerialFn(Context& ctx, Args args)
{
    int64_t parts[3];
    for (size_t i = 0; i < 3; ++i) {
        parts[i] = checked(toInteger(ctx, args[i]));
    }
    // Months and days beyond their range carry over, as in DateSerial(2003, 13, 0).
    int64_t months = windowYear(parts[0]) * 12 + parts[1] - 1;
    int64_t year = floorDiv(months, 12);
    if (year < 0 || year > 10000)
        return raise(ErrorCode::InvalidCall);
    int64_t day = dayFromCivil(year, int(floorMod(months, 12)) + 1, 1) + parts[2] - 1;
    return checkedDate(day, 0);
}

Result<Value> timeSerialFn(Context& ctx, Args args)
{
    int64_t parts[3];
    for (size_t i = 0; i < 3; ++i) {
        parts[i] = checked(toInteger(ctx, args[i]));
    }
    // A negative or overlong time carries into the days around day 0.
    int64_t total = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return checkedDate(floorDiv(total, kSecondsPerDay), floorMod(total, kSecondsPerDay));
}

Result<Value> dateValueFn(Context& ctx, Args args)
{
    const double serial = checked(dateArgument(ctx, args[0]));
    return Value::date(double(splitSerial(serial).day));
}

Result<Value> timeValueFn(Context& ctx, Args args)
{
    const double serial = checked(dateArgument(ctx, args[0]));
    return Value::date(double(splitSerial(serial).seconds) / double(kSecondsPerDay));
}

Result<Value> dateAddFn(Context& ctx, Args args)
{
    const Interval interval = checked(intervalArgument(ctx, args[0]));
    // A fractional count is rounded to a whole one first.
    const int64_t n = checkedWhole(ctx, args, 1, 0);
    const double serial = checked(dateArgument(ctx, args[2]));

    int64_t months = 0;
    int64_t days = 0;
    int64_t seconds = 0;
    switch (interval) {
    case Interval::Year: months = n * 12; break;
    case Interval::Quarter: months = n * 3; break;
    case Interval::Month: months = n; break;
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: days = n; break;
    case Interval::Week: days = n * 7; break;
    case Interval::Hour: seconds = n * 3600; break;
    case Interval::Minute: seconds = n * 60; break;
    case Interval::Second: seconds = n; break;
    }
    if (n == 0)
        return Value::date(serial);

    if (seconds != 0) {
        // In whole seconds, so that DateAdd("s", 1, #8:50:00 AM#) is exactly #8:50:01 AM#.
        DayAndSeconds ds = splitSerial(serial);
        int64_t total = ds.day * kSecondsPerDay + ds.seconds + seconds;
        return checkedDate(floorDiv(total, kSecondsPerDay), floorMod(total, kSecondsPerDay));
    }

    if (months != 0) {
        // The day of the month is kept, or the month's last day when it has fewer days.
        DateParts p = partsFromSerial(serial);
        int64_t total = int64_t(p.year) * 12 + (p.month - 1) + months;
        int64_t year = floorDiv(total, 12);
        if (year < 100 || year > 9999)
            return raise(ErrorCode::InvalidCall);
        int month = int(floorMod(total, 12)) + 1;
        int day = std::min(p.day, daysInMonth(year, month));
        return checkedDate(dayFromCivil(year, month, day), splitSerial(serial).seconds);
    }
    double result = serialFromLinear(linearFromSerial(serial) + double(days));
    if (!isValidDay(splitSerial(result).day))
        return raise(ErrorCode::InvalidCall);
    return Value::date(result);
}

Result<Value> dateDiffFn(Context& ctx, Args args)
{
    const Interval interval = checked(intervalArgument(ctx, args[0]));
    const double first = checked(dateArgument(ctx, args[1]));
    const double second = checked(dateArgument(ctx, args[2]));
    const int firstDay = firstDayOfWeek(ctx, args, 3);

    DayAndSeconds a = splitSerial(first);
    DayAndSeconds b = splitSerial(second);
    DateParts pa = partsFromSerial(first);
    DateParts pb = partsFromSerial(second);
    // Each interval counts the boundaries crossed: DateDiff("yyyy", #12/31/2002#, #1/1/2003#) is 1.
    int64_t diff = 0;
    switch (interval) {
    case Interval::Year: diff = pb.year - pa.year; break;
    case Interval::Quarter:
        diff = (int64_t(pb.year) * 4 + (pb.month - 1) / 3) -
            (int64_t(pa.year) * 4 + (pa.month - 1) / 3);
        break;
    case Interval::Month:
        diff = (int64_t(pb.year) * 12 + pb.month) - (int64_t(pa.year) * 12 + pa.month);
        break;
    case Interval::DayOfYear:
    case Interval::Day: diff = b.day - a.day; break;
    case Interval::Weekday: diff = (b.day - a.day) / 7; break;
    case Interval::Week:
        diff = (weekStart(b.day, firstDay) - weekStart(a.day, firstDay)) / 7;
        break;
    case Interval::Hour:
    case Interval::Minute:
    case Interval::Second: {
        int64_t unit = 1;
        if (interval == Interval::Hour)
            unit = 3600;
        else if (interval == Interval::Minute)
            unit = 60;
        diff = floorDiv(b.day * kSecondsPerDay + b.seconds, unit) -
            floorDiv(a.day * kSecondsPerDay + a.seconds, unit);
        break;
    }
    }
    if (diff < std::numeric_limits<int32_t>::min() || diff > std::numeric_limits<int32_t>::max())
        return raise(ErrorCode::Overflow);
    return Value::longValue(int32_t(diff));
}

Result<Value> datePartFn(Context& ctx, Args args)
{
    const Interval interval = checked(intervalArgument(ctx, args[0]));
    const int firstDay = firstDayOfWeek(ctx, args, 2);
    const int firstWeek = firstWeekOfYear(ctx, args, 3);
    const double serial = checked(dateArgument(ctx, args[1]));

    DateParts p = partsFromSerial(serial);
    int64_t day = splitSerial(serial).day;
    int64_t part = 0;
    switch (interval) {
    case Interval::Year: part = p.year; break;
    case Interval::Quarter: part = (p.month - 1) / 3 + 1; break;
    case Interval::Month: part = p.month; break;
    case Interval::DayOfYear: part = day - dayFromCivil(p.year, 1, 1) + 1; break;
    case Interval::Day: part = p.day; break;
    case Interval::Weekday: part = dayInWeek(day, firstDay) + 1; break;
    case Interval::Week: part = weekOfYear(day, p.year, firstDay, firstWeek); break;
    case Interval::Hour: part = p.hour; break;
    case Interval::Minute: part = p.minute; break;
    case Interval::Second: part = p.second; break;
    }
    return Value::integer(int16_t(part));
}

template <int DateParts::*field>
Result<Value> fieldFn(Context& ctx, Args args)
{
    const double serial = checked(dateArgument(ctx, args[0]));
    return Value::integer(int16_t(partsFromSerial(serial).*field));
}

Result<Value> weekdayFn(Context& ctx, Args args)
{
    const int firstDay = firstDayOfWeek(ctx, args, 1);
    const double serial = checked(dateArgument(ctx, args[0]));
    int64_t day = splitSerial(serial).day;
    return Value::integer(int16_t(dayInWeek(day, firstDay) + 1));
}

bool abbreviateArgument(const Context& ctx, Args args, size_t i)
{
    return given(args, i) && checked(toBoolean(ctx, args[i]));
}

Result<Value> monthNameFn(Context& ctx, Args args)
{
    const int32_t month = checkedWhole(ctx, args, 0, 0);
    const bool abbreviate = abbreviateArgument(ctx, args, 1);
    if (month < 1 || month > 12)
        return raise(ErrorCode::InvalidCall);
    return Value::string(std::u16string(monthName(int(month), abbreviate)));
}

Result<Value> weekdayNameFn(Context& ctx, Args args)
{
    const int32_t weekday = checkedWhole(ctx, args, 0, 0);
    const bool abbreviate = abbreviateArgument(ctx, args, 1);
    const int firstDay = firstDayOfWeek(ctx, args, 2);
    if (weekday < 1 || weekday > 7)
        return raise(ErrorCode::InvalidCall);
    // The weekday counts from firstdayofweek: WeekdayName(1, , vbMonday) is "Monday".
    int sundayBased = int((weekday - 1 + firstDay - 1) % 7) + 1;
    return Value::string(std::u16string(weekdayName(sundayBased, abbreviate)));
}

using enum ArgKind;

// A date argument converts as CDate does: a text that is no date is a type mismatch.
constexpr ArgCheck kDate0 = {0, Accepted, 0, 255, acceptsDate};
constexpr ArgCheck kInterval0 = {0, Accepted, 0, 255, acceptsInterval};

constexpr Builtin kDateBuiltins[] = {
    {u"Date", 0, 0, dateFn},
    {u"DateAdd", 3, 3, dateAddFn,
        {{{2, NullIsNull}, kInterval0, {1, Whole}, {2, Accepted, 0, 255, acceptsDate}}}},
    {u"DateDiff", 3, 5, dateDiffFn,
        {{kInterval0, {1, NullIsNull}, {2, NullIsNull}, {1, Accepted, 0, 255, acceptsDate},
            {2, Accepted, 0, 255, acceptsDate}, {3, DayOfWeek}, {4, WeekOfYear}}}},
    {u"DatePart", 2, 4, datePartFn,
        {{kInterval0, {2, DayOfWeek}, {3, WeekOfYear}, {1, NullIsNull},
            {1, Accepted, 0, 255, acceptsDate}}}},
    {u"DateSerial", 3, 3, dateSerialFn,
        {{{0, Accepted, 0, 255, acceptsInteger}, {1, Accepted, 0, 255, acceptsInteger},
            {2, Accepted, 0, 255, acceptsInteger}}}},
    {u"DateValue", 1, 1, dateValueFn, {{{0, NullIsNull}, kDate0}}},
    {u"Day", 1, 1, fieldFn<&DateParts::day>, {{{0, NullIsNull}, kDate0}}},
    {u"Hour", 1, 1, fieldFn<&DateParts::hour>, {{{0, NullIsNull}, kDate0}}},
    {u"Minute", 1, 1, fieldFn<&DateParts::minute>, {{{0, NullIsNull}, kDate0}}},
    {u"Month", 1, 1, fieldFn<&DateParts::month>, {{{0, NullIsNull}, kDate0}}},
    {u"MonthName", 1, 2, monthNameFn,
        {{{1, NotNull}, {0, Whole}, {1, Accepted, 0, 255, acceptsBoolean}}}},
    {u"Now", 0, 0, nowFn},
    {u"Second", 1, 1, fieldFn<&DateParts::second>, {{{0, NullIsNull}, kDate0}}},
    {u"Time", 0, 0, timeFn},
    {u"Timer", 0, 0, timerFn},
    {u"TimeSerial", 3, 3, timeSerialFn,
        {{{0, Accepted, 0, 255, acceptsInteger}, {1, Accepted, 0, 255, acceptsInteger},
            {2, Accepted, 0, 255, acceptsInteger}}}},
    {u"TimeValue", 1, 1, timeValueFn, {{{0, NullIsNull}, kDate0}}},
    {u"Weekday", 1, 2, weekdayFn, {{{1, DayOfWeek}, {0, NullIsNull}, kDate0}}},
    {u"WeekdayName", 1, 3, weekdayNameFn,
        {{{1, NotNull}, {2, NotNull}, {0, Whole}, {2, DayOfWeek},
            {1, Accepted, 0, 255, acceptsBoolean}}}},
    {u"Year", 1, 1, fieldFn<&DateParts::year>, {{{0, NullIsNull}, kDate0}}},
};

} // namespace

std::span<const Builtin> dateBuiltins() { return kDateBuiltins; }

} // namespace script
