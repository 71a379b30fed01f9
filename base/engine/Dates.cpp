// Date serials, the Gregorian calendar behind them, and their US English texts.
#include "base/engine/Dates.h"

#include "base/engine/CaseMapping.h"

#include <cmath>
#include <ctime>
#include <iterator>
#include <span>
#include <string>

namespace script {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Days from 1 January 1970 to 30 December 1899, the serial's day 0.
constexpr int64_t kEpochOffset = 25569;

// Indexed by month - 1. Parsing matches words against these same names.
constexpr std::u16string_view kMonths[] = {u"January", u"February", u"March", u"April", u"May",
    u"June", u"July", u"August", u"September", u"October", u"November", u"December"};
// Sunday comes first to agree with weekdayOfDay, which numbers it 1.
constexpr std::u16string_view kWeekdays[] = {
    u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

// Collects the digits from the lowest up and writes them out in reverse, after the padding: 7 with
// minDigits 2 gives "07". The loop runs at least once, so 0 gives "0". A minus sign does not count
// as a digit.
void appendNumber(std::u16string& out, int64_t n, int minDigits = 1)
{
    if (n < 0) {
        out.push_back(u'-');
        n = -n;
    }
    char16_t buf[20];
    int len = 0;
    do {
        buf[len++] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int i = len; i < minDigits; ++i)
        out.push_back(u'0');
    while (len > 0)
        out.push_back(buf[--len]);
}

// Follows the local time zone, so the meaning of a date text without a year depends on when and
// where it is read.
int currentYear()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// True when `word` (already lower case) is `name` or a prefix of it of at least three letters.
bool matchesName(std::u16string_view word, std::u16string_view name)
{
    // Three letters tell the months apart, where "ma" could be March or May. The limit also keeps
    // "am" and "pm" from matching a name.
    if (word.size() < 3 || word.size() > name.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (word[i] != asciiLower(name[i]))
            return false;
    return true;
}

struct Token {
    enum Kind { Number, Word, Separator } kind = Number;
    int64_t value = 0;      // Number
    int digits = 0;         // Number
    char16_t letters[9]{};  // Word, lower case; no month or weekday name is longer
    uint8_t length = 0;     // Word
    char16_t separator = 0; // Separator
    bool used = false;      // taken by the time of day

    // The view points into this token and is valid only as long as the token is.
    std::u16string_view word() const { return {letters, length}; }
};

// A date text has a handful of parts; anything longer is no date, so a fixed list does.
struct Tokens {
    // "Wednesday, January 1, 2003 12:00:00 AM" takes 12 of these.
    Token items[24];
    size_t count = 0;
    size_t size() const { return count; }
    Token& operator[](size_t i) { return items[i]; }
    const Token& operator[](size_t i) const { return items[i]; }
};

// Splits the text into numbers, words and separators, with no regard to their meaning. An unknown
// character, an overlong number or word, or too many parts makes it false. An empty text succeeds
// with no tokens and is refused later by parseDateText.
bool tokenize(std::u16string_view text, Tokens& tokens)
{
    size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f') {
            ++i; // blanks only separate, and separate nothing that digits and letters do not
            continue;
        }
        if (tokens.count == std::size(tokens.items))
            return false;
        Token& t = tokens.items[tokens.count++];
        if (c >= u'0' && c <= u'9') {
            t.kind = Token::Number;
            for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
                // Nine digits cannot overflow the value. Leading zeros are counted as well, which
                // later tells the year "0029" from "29".
                if (++t.digits > 9)
                    return false;
                t.value = t.value * 10 + (text[i] - u'0');
            }
        } else if (asciiLower(c) >= u'a' && asciiLower(c) <= u'z') {
            t.kind = Token::Word;
            for (; i < text.size() && asciiLower(text[i]) >= u'a' && asciiLower(text[i]) <= u'z';
                 ++i) {
                if (t.length == std::size(t.letters))
                    return false;
                t.letters[t.length++] = asciiLower(text[i]);
            }
        } else if (c == u'/' || c == u'-' || c == u'.' || c == u',' || c == u':') {
            t.kind = Token::Separator;
            t.separator = c;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

bool isSeparator(const Token& t, char16_t c)
{
    return t.kind == Token::Separator && t.separator == c;
}

// US English reads "13.50" as a time of day, and "6.1.2002" as no date at all.
bool isTimeSeparator(const Token& t) { return isSeparator(t, u':') || isSeparator(t, u'.'); }
bool isMeridiem(const Token& t)
{
    return t.kind == Token::Word && (t.word() == u"am" || t.word() == u"pm");
}

// Returns 1 to 12, or 0 when the word names no month.
int monthOfWord(std::u16string_view word)
{
    for (int m = 0; m < 12; ++m)
        if (matchesName(word, kMonths[m]))
            return m + 1;
    return 0;
}

bool isWeekdayWord(std::u16string_view word)
{
    for (auto name : kWeekdays)
        if (matchesName(word, name))
            return true;
    return false;
}

struct NumberPart {
    int64_t value;
    int digits;
};

// The window applies by digits written, not by value: "29" becomes 2029, while "0029" stays 29 and
// is refused as below 100.
std::optional<int64_t> resolveYear(const NumberPart& n)
{
    int64_t y = n.digits <= 2 ? windowYear(n.value) : n.value;
    if (y < 100 || y > 9999)
        return std::nullopt;
    return y;
}

std::optional<int64_t> makeDay(std::optional<int64_t> year, int64_t month, int64_t day)
{
    // The month is checked before daysInMonth runs, since that function uses it as an array index.
    if (!year || month < 1 || month > 12 || day < 1 || day > daysInMonth(*year, int(month)))
        return std::nullopt;
    return dayFromCivil(*year, int(month), int(day));
}

// Which of the numbers is the year, the month and the day; -1 for a part not given (a named
// month, the first of the month, or this year).
struct Order {
    int year;
    int month;
    int day;
};

// Reads the numbers in one given order and gives nullopt when that makes no valid date, so the
// caller can try the next. The indexes in `o` must lie within nums, which resolveDate ensures by
// choosing a table for that count.
std::optional<int64_t> tryOrder(std::span<const NumberPart> nums, int namedMonth, Order o)
{
    // A number of three or four digits can only be a year.
    if ((o.month >= 0 && nums[o.month].digits > 2) || (o.day >= 0 && nums[o.day].digits > 2))
        return std::nullopt;
    std::optional<int64_t> year =
        o.year < 0 ? std::optional<int64_t>(currentYear()) : resolveYear(nums[o.year]);
    int64_t month = o.month < 0 ? namedMonth : nums[o.month].value;
    return makeDay(year, month, o.day < 0 ? 1 : nums[o.day].value);
}

// The US English order first; when that is no valid date, the other orders in turn, as CDate
// does: "13/1/2003" is 13 January, "29-Feb-01" is 1 February 2029.
std::optional<int64_t> resolveDate(std::span<const NumberPart> nums, int month)
{
    // Without a named month, "1/2" is 2 January of this year and "13/2" falls to the second order,
    // 13 February. In "5/2003" the four digits rule out the first two orders, and the third gives
    // 1 May 2003.
    static constexpr Order kTwo[] = {{-1, 0, 1}, {-1, 1, 0}, {1, 0, -1}, {0, 1, -1}};
    // "2003-5-6" fails the first two orders because 2003 can be neither month nor day, and the
    // third reads it as 6 May 2003.
    static constexpr Order kThree[] = {{2, 0, 1}, {2, 1, 0}, {0, 1, 2}, {0, 2, 1}};
    // With a named month a lone number is a day if it can be: "May 5" is the 5th of this year, but
    // "May 32" becomes 1 May 1932.
    static constexpr Order kNamedOne[] = {{-1, -1, 0}, {0, -1, -1}};
    static constexpr Order kNamedTwo[] = {{1, -1, 0}, {0, -1, 1}};
    // Stays empty for other combinations, such as a month name alone or a single number, and the
    // loop then finds no date.
    std::span<const Order> orders;
    if (month == 0 && nums.size() == 2)
        orders = kTwo;
    else if (month == 0 && nums.size() == 3)
        orders = kThree;
    else if (month != 0 && nums.size() == 1)
        orders = kNamedOne;
    else if (month != 0 && nums.size() == 2)
        orders = kNamedTwo;
    for (const Order& o : orders)
        if (auto day = tryOrder(nums, month, o))
            return day;
    return std::nullopt;
}

} // namespace

// Counts in years that start in March, so that the leap day comes last and does not shift the
// months before it. January and February belong to the year before. 30 December 1899 comes out as
// day 0.
int64_t dayFromCivil(int64_t year, int month, int day)
{
    int64_t y = year - (month <= 2);
    // Rounds down for negative years too, which keeps yoe between 0 and 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Days before the month, counted from March: 0 for March, 31 for April, 61 for May. Then the
    // day of the month is added, counted from 0.
    int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. The constant moves the origin from 1 March of year 0 to
    // 1 January 1970, and kEpochOffset moves it on to the serial's day 0.
    return era * 146097 + doe - 719468 + kEpochOffset;
}

// The inverse of dayFromCivil, through the same March-based years and 400-year eras.
void civilFromDay(int64_t dayNumber, int& year, int& month, int& day)
{
    int64_t z = dayNumber - kEpochOffset + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365, or the last days of a long era would land in
    // the next year. For day 0, doe is 109511 and this gives 299, which with era 4 is 1899.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table unchecked.
int daysInMonth(int64_t year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Returns 1 for Sunday to 7 for Saturday. The added 13 keeps the sum positive for days before day
// 0, where % gives a negative remainder: day -1 gives 12 % 7 + 1 = 6, a Friday.
int weekdayOfDay(int64_t dayNumber)
{
    // Day 0 was a Saturday.
    return int(((dayNumber % 7) + 13) % 7) + 1;
}

// In a negative serial the fraction still runs forward from midnight: -1.25 is 6:00 on day -1. On
// the linear scale that is -0.75, so later moments have larger values and can be added to or
// subtracted.
double linearFromSerial(double serial)
{
    double d = std::trunc(serial);
    return d + std::fabs(serial - d);
}

double serialFromLinear(double linear)
{
    double d = std::floor(linear);
    double f = linear - d;
    // A tiny negative value such as -1e-20 has floor -1, and its difference rounds to exactly 1.0.
    // That is carried into the next day.
    if (f >= 1.0) {
        d += 1;
        f = 0;
    }
    return d >= 0 ? d + f : d - f;
}

// Before day 0 the time is subtracted, to match the way such serials are read: day -1 and 21600
// seconds give -1.25.
double serialFromDayAndSeconds(int64_t dayNumber, int64_t seconds)
{
    double f = double(seconds) / double(kSecondsPerDay);
    return dayNumber >= 0 ? double(dayNumber) + f : double(dayNumber) - f;
}

DayAndSeconds splitSerial(double serial)
{
    // Far beyond any valid date; only keeps the conversion to whole days defined.
    if (!(std::fabs(serial) < 1e12))
        return {};
    double d = std::trunc(serial);
    // Rounds to the nearest second, because a time of day is rarely an exact binary fraction.
    auto secs = int64_t(std::floor(std::fabs(serial - d) * double(kSecondsPerDay) + 0.5));
    DayAndSeconds out{int64_t(d), secs};
    // Rounding can reach a full day: 0.999999 gives 86400 seconds, which becomes midnight of day
    // 1.
    if (out.seconds >= kSecondsPerDay) {
        out.day += 1;
        out.seconds -= kSecondsPerDay;
    }
    return out;
}

DateParts partsFromSerial(double serial)
{
    DayAndSeconds ds = splitSerial(serial);
    DateParts p;
    civilFromDay(ds.day, p.year, p.month, p.day);
    p.hour = int(ds.seconds / 3600);
    p.minute = int(ds.seconds / 60 % 60);
    p.second = int(ds.seconds % 60);
    return p;
}

int64_t windowYear(int64_t year)
{
    if (year >= 0 && year <= 29)
        return year + 2000;
    if (year >= 30 && year <= 99)
        return year + 1900;
    return year;
}

// The month counts from 1 and is not checked. The view points into the static table, so it stays
// valid.
std::u16string_view monthName(int month, bool abbreviate)
{
    std::u16string_view name = kMonths[month - 1];
    return abbreviate ? name.substr(0, 3) : name;
}

std::u16string_view weekdayName(int weekday, bool abbreviate)
{
    std::u16string_view name = kWeekdays[weekday - 1];
    return abbreviate ? name.substr(0, 3) : name;
}

std::u16string formatShortDate(int64_t dayNumber)
{
    int y, m, d;
    civilFromDay(dayNumber, y, m, d);
    std::u16string out;
    appendNumber(out, m);
    out.push_back(u'/');
    appendNumber(out, d);
    out.push_back(u'/');
    appendNumber(out, y);
    return out;
}

// Pads the day to two digits, unlike the short form: "Wednesday, January 01, 2003".
std::u16string formatLongDate(int64_t dayNumber)
{
    int y, m, d;
    civilFromDay(dayNumber, y, m, d);
    std::u16string out(weekdayName(weekdayOfDay(dayNumber), false));
    out += u", ";
    out += monthName(m, false);
    out.push_back(u' ');
    appendNumber(out, d, 2);
    out += u", ";
    appendNumber(out, y);
    return out;
}

std::u16string formatLongTime(int64_t seconds)
{
    int64_t h = seconds / 3600;
    std::u16string out;
    // Hours 0 and 12 both show as 12: 0 seconds is "12:00:00 AM" and 45296 is "12:34:56 PM".
    appendNumber(out, h % 12 == 0 ? 12 : h % 12);
    out.push_back(u':');
    appendNumber(out, seconds / 60 % 60, 2);
    out.push_back(u':');
    appendNumber(out, seconds % 60, 2);
    out += h < 12 ? u" AM" : u" PM";
    return out;
}

// Uses the 24-hour clock and drops the seconds without rounding, so 86399 is "23:59".
std::u16string formatShortTime(int64_t seconds)
{
    std::u16string out;
    appendNumber(out, seconds / 3600, 2);
    out.push_back(u':');
    appendNumber(out, seconds / 60 % 60, 2);
    return out;
}

std::u16string formatDateDefault(double serial)
{
    DayAndSeconds ds = splitSerial(serial);
    // Day 0 stands for a bare time, so even serial 0 shows as "12:00:00 AM". On other days
    // midnight is left out: 37622 is "1/1/2003" and 37622.75 is "1/1/2003 6:00:00 PM".
    if (ds.day == 0)
        return formatLongTime(ds.seconds);
    if (ds.seconds == 0)
        return formatShortDate(ds.day);
    std::u16string out = formatShortDate(ds.day);
    out.push_back(u' ');
    out += formatLongTime(ds.seconds);
    return out;
}

// Works in two passes: the first finds a time of day and marks its tokens as used, and the second
// reads the rest as a date. The time goes first because its numbers would otherwise be taken for
// day, month or year.
std::optional<double> parseDateText(std::u16string_view text)
{
    Tokens tokens;
    if (!tokenize(text, tokens))
        return std::nullopt;

    std::optional<int64_t> seconds;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].used || tokens[i].kind != Token::Number)
            continue;
        // A number, a colon or point, and a number start a time. "6.1.2002" is thus read as hour
        // 6, minute 1, second 2002 and fails the range check below.
        bool clock = i + 2 < tokens.size() && isTimeSeparator(tokens[i + 1]) &&
            tokens[i + 2].kind == Token::Number;
        bool bareHour = i + 1 < tokens.size() && isMeridiem(tokens[i + 1]);
        if (!clock && !bareHour)
            continue;
        if (seconds)
            return std::nullopt; // two times
        int64_t h = tokens[i].value, m = 0, s = 0;
        size_t j = i + 1;
        if (clock) {
            m = tokens[i + 2].value;
            j = i + 3;
            if (j + 1 < tokens.size() && isTimeSeparator(tokens[j]) &&
                tokens[j + 1].kind == Token::Number) {
                s = tokens[j + 1].value;
                j += 2;
            }
        }
        // 12 AM becomes hour 0, 12 PM stays 12 and 3 PM becomes 15.
        if (j < tokens.size() && isMeridiem(tokens[j])) {
            // An hour past 12 is taken as it stands: "13:55 AM" is 1:55 PM.
            if (h <= 12)
                h = h % 12 + (tokens[j].word() == u"pm" ? 12 : 0);
            ++j;
        }
        // An impossible time refuses the whole text; its numbers are not tried again as a date.
        if (h > 23 || m > 59 || s > 59)
            return std::nullopt;
        for (size_t k = i; k < j; ++k)
            tokens[k].used = true;
        seconds = h * 3600 + m * 60 + s;
        // The loop's increment then goes on at j, the first token after the time.
        i = j - 1;
    }

    NumberPart parts[3];
    size_t partCount = 0;
    int month = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].used)
            continue;
        const Token& t = tokens[i];
        switch (t.kind) {
        case Token::Number:
            // A number of more than four digits fits no part of a date, and a fourth number has no
            // place left.
            if (t.digits > 4 || partCount == std::size(parts))
                return std::nullopt;
            parts[partCount++] = {t.value, t.digits};
            break;
        case Token::Word:
            if (int m = monthOfWord(t.word())) {
                if (month)
                    return std::nullopt;
                month = m;
            } else if (!isWeekdayWord(t.word())) {
                // A weekday is accepted but not compared with the date. An "am" or "pm" that no
                // hour claimed ends up here and is refused.
                return std::nullopt;
            }
            break;
        case Token::Separator:
            // A colon outside a time makes the text no date. Other separators have no further
            // meaning, so 1-2-2003 and 1/2/2003 yield the same parts.
            if (t.separator == u':')
                return std::nullopt;
            break;
        }
    }

    // With no date part the result is the time on day 0: "6:00" gives 0.25. A blank text or a lone
    // weekday has no time either and is refused.
    if (partCount == 0 && month == 0) {
        if (!seconds)
            return std::nullopt;
        return double(*seconds) / double(kSecondsPerDay);
    }
    auto day = resolveDate(std::span<const NumberPart>(parts, partCount), month);
    if (!day)
        return std::nullopt;
    return serialFromDayAndSeconds(*day, seconds.value_or(0));
}

} // namespace script
