// Date serials (days since 30 December 1899, the time of day as the fraction) and their texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace script {

// A date or time text as CDate reads it with US English formats (M/d/yyyy, month names,
// h:mm:ss AM/PM, ISO yyyy-mm-dd ...); nullopt when it is no date.
std::optional<double> parseDateText(std::u16string_view text);

// A Date as CStr renders it: "M/d/yyyy", "h:mm:ss AM", or both; midnight shows the date alone,
// day 0 the time alone.
std::u16string formatDateDefault(double serial);

// The calendar fields of a serial, rounded to the nearest second.
struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Serial day numbers (day 0 is 30 December 1899) of the proleptic Gregorian calendar.
int64_t dayFromCivil(int64_t year, int month, int day);
void civilFromDay(int64_t dayNumber, int& year, int& month, int& day);
bool isLeapYear(int64_t year);
int daysInMonth(int64_t year, int month);
// 1 for Sunday to 7 for Saturday.
int weekdayOfDay(int64_t dayNumber);

inline constexpr int64_t firstValidDay = -657434; // 1 January 100
inline constexpr int64_t lastValidDay = 2958465;  // 31 December 9999
inline bool isValidDay(int64_t dayNumber)
{
    return dayNumber >= firstValidDay && dayNumber <= lastValidDay;
}

// A serial stores a time before 1899 with its fraction counting away from zero (-1.25 is
// 29 December 1899, 6 AM); "linear" time is the plain count of days that arithmetic needs.
double linearFromSerial(double serial);
double serialFromLinear(double linear);
// A serial from a day number and the seconds since its midnight (0 to 86399).
double serialFromDayAndSeconds(int64_t dayNumber, int64_t seconds);

// The day number and the seconds since midnight of a serial, rounded to the nearest second.
struct DayAndSeconds {
    int64_t day = 0;
    int64_t seconds = 0;
};
DayAndSeconds splitSerial(double serial);
DateParts partsFromSerial(double serial);

// A two-digit year as US English reads it: 0-29 in the 2000s, 30-99 in the 1900s.
int64_t windowYear(int64_t year);

std::u16string_view monthName(int month, bool abbreviate);     // month 1-12
std::u16string_view weekdayName(int weekday, bool abbreviate); // 1 for Sunday to 7

// The halves of the US English formats: "M/d/yyyy", "h:mm:ss AM", "dddd, MMMM dd, yyyy", "HH:mm".
std::u16string formatShortDate(int64_t dayNumber);
std::u16string formatLongTime(int64_t seconds);
std::u16string formatLongDate(int64_t dayNumber);
std::u16string formatShortTime(int64_t seconds);

} // namespace script
