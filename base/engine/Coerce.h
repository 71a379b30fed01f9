// Conversions between subtypes, as the language applies them to operands and arguments.
#pragma once

#include "base/engine/Context.h"
#include "base/engine/Error.h"
#include "base/engine/Value.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace script {

// Text to number as the language reads it: surrounding spaces, a sign, the decimal separator of
// the settings, an exponent, &H and &O. nullopt when the text is no number.
std::optional<double> parseNumber(std::u16string_view text, char16_t decimalSeparator);

// Half to even, as the language rounds.
double roundHalfEven(double x);

// The whole part (Int rounds down, Fix toward zero), never -0, which would print as "-0".
template <bool RoundDown>
double wholeOf(double x)
{
    // Below 2^52 the whole part comes from an integer conversion, without library calls.
    double t;
    if (std::fabs(x) < 4503599627370496.0) {
        t = double(int64_t(x));
        if (RoundDown && t > x)
            t -= 1;
    } else {
        t = RoundDown ? std::floor(x) : std::trunc(x);
    }
    return t == 0 ? 0.0 : t;
}
// n / divisor (above 0) rounded half to even: currency amounts to fewer decimals.
__int128 divideHalfEven(__int128 n, int64_t divisor);

Result<double> toDouble(const Context& ctx, const Value& v);         // CDbl
Result<int32_t> toLong(const Context& ctx, const Value& v);          // CLng
Result<int16_t> toInteger(const Context& ctx, const Value& v);       // CInt
Result<bool> toBoolean(const Context& ctx, const Value& v);          // CBool
Result<std::u16string> toText(const Context& ctx, const Value& v);   // CStr
Result<uint8_t> toByte(const Context& ctx, const Value& v);          // CByte
Result<float> toSingle(const Context& ctx, const Value& v);          // CSng
Result<int64_t> toCurrencyUnits(const Context& ctx, const Value& v); // CCur, times 10,000
Result<double> toDateSerial(const Context& ctx, const Value& v);     // CDate

// Range-checked narrowing of an already converted number, rounding half to even.
Result<int32_t> doubleToLong(double x);
Result<int64_t> doubleToCurrencyUnits(double x);
// A Date serial must lie between 1 January 100 and 31 December 9999.
bool isValidDateSerial(double serial);

// A Double as CStr renders it: up to 15 significant digits, 1E+20, 1E-05.
std::u16string formatDouble(double x, char16_t decimalSeparator);
// A Single as CStr renders it: up to 7 significant digits.
std::u16string formatSingle(float x, char16_t decimalSeparator);
// A Currency as CStr renders it: up to four decimals, no exponent.
std::u16string formatCurrency(int64_t units, char16_t decimalSeparator);
std::u16string formatInteger(int64_t n);

} // namespace script
