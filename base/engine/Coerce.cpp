// Conversions between subtypes with the language's rounding, range and text rules.
#include "base/engine/Coerce.h"

#include "base/engine/CaseMapping.h"
#include "base/engine/Dates.h"
#include "base/engine/Digits.h"
#include "base/engine/Error.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace script {

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// &H and &O: a pattern that fits 16 bits is an Integer, one that fits 32 bits a Long, each in
// two's complement, so &HFFFF is -1.
std::optional<double> parseRadix(std::u16string_view digits, int radix)
{
    const DigitRun run = scanRadix(digits, 0, radix);
    if (digits.empty() || run.end != digits.size())
        return std::nullopt;
    if (run.value <= kLargestRadixPattern)
        return double(radixPattern(run.value));
    return double(run.value);
}

// Mantissa digits and decimal exponent of x rounded to `digits` significant digits.
void decompose(double x, int digits, std::string& mantissa, int& exponent)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, x);
    mantissa.clear();
    const char* p = buf;
    if (*p == '-')
        ++p;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa.push_back(*p);
    exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
}

std::u16string formatFloating(double x, int digits, char16_t sep)
{
    if (std::isnan(x))
        return u"-1.#IND";
    if (std::isinf(x))
        return x < 0 ? u"-1.#INF" : u"1.#INF";
    if (x == 0)
        return u"0";
    std::string m;
    int e;
    decompose(x, digits, m, e);
    std::u16string out;
    if (x < 0)
        out.push_back(u'-');
    if (e < -4 || e >= digits) {
        out.push_back(char16_t(m[0]));
        if (m.size() > 1) {
            out.push_back(sep);
            for (size_t i = 1; i < m.size(); ++i)
                out.push_back(char16_t(m[i]));
        }
        out.push_back(u'E');
        out.push_back(e < 0 ? u'-' : u'+');
        int a = e < 0 ? -e : e;
        if (a < 10)
            out.push_back(u'0');
        for (char c : std::to_string(a))
            out.push_back(char16_t(c));
        return out;
    }
    if (e < 0) {
        out.push_back(u'0');
        out.push_back(sep);
        for (int i = 0; i < -e - 1; ++i)
            out.push_back(u'0');
        for (char c : m)
            out.push_back(char16_t(c));
        return out;
    }
    for (int i = 0; i <= e; ++i)
        out.push_back(i < int(m.size()) ? char16_t(m[i]) : u'0');
    if (int(m.size()) > e + 1) {
        out.push_back(sep);
        for (size_t i = e + 1; i < m.size(); ++i)
            out.push_back(char16_t(m[i]));
    }
    return out;
}

} // namespace

std::optional<double> parseNumber(std::u16string_view text, char16_t decimalSeparator)
{
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    std::u16string_view t = text.substr(b, e - b);
    if (t.size() >= 2 && t[0] == u'&') {
        if (asciiLower(t[1]) == u'h')
            return parseRadix(t.substr(2), 16);
        if (asciiLower(t[1]) == u'o')
            return parseRadix(t.substr(2), 8);
        return std::nullopt;
    }
    const char16_t group = decimalSeparator == u',' ? u'.' : u',';
    size_t i = 0;
    bool negative = false;
    bool sign = false;
    bool currency = false;
    for (; i < t.size(); ++i) {
        if (t[i] == u'$' && !currency)
            currency = true;
        else if ((t[i] == u'+' || t[i] == u'-') && !sign) {
            sign = true;
            negative = t[i] == u'-';
        } else
            break;
    }
    std::string ascii;
    ascii.reserve(t.size() + 1);
    if (negative)
        ascii.push_back('-');
    bool digits = false;
    for (; i < t.size() && ((t[i] >= u'0' && t[i] <= u'9') || (t[i] == group && digits)); ++i) {
        if (t[i] != group) {
            ascii.push_back(char(t[i]));
            digits = true;
        }
    }
    if (i < t.size() && t[i] == decimalSeparator) {
        ascii.push_back('.');
        for (++i; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
            ascii.push_back(char(t[i]));
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;
    if (i < t.size() && (asciiLower(t[i]) == u'e' || asciiLower(t[i]) == u'd')) {
        ascii.push_back('e');
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ascii.push_back(char(t[i++]));
        bool expDigits = false;
        for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
            ascii.push_back(char(t[i]));
            expDigits = true;
        }
        if (!expDigits)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large gives an infinity for the caller's overflow check; too small is zero.
        size_t ePos = ascii.find('e');
        bool tiny = ePos != std::string::npos && ascii[ePos + 1] == '-';
        return tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    if (ec != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

__int128 divideHalfEven(__int128 n, int64_t divisor)
{
    __int128 q = n / divisor;
    const __int128 r = n % divisor;
    const __int128 twice = 2 * (r < 0 ? -r : r);
    if (twice > divisor || (twice == divisor && (q & 1) != 0))
        q += n < 0 ? -1 : 1;
    return q;
}

double roundHalfEven(double x)
{
    // Whole numbers, the usual case, without the library's rounding calls.
    if (std::fabs(x) < 4503599627370496.0 && double(int64_t(x)) == x)
        return x;
    double r = std::round(x);
    if (std::fabs(x - std::trunc(x)) == 0.5)
        r = 2.0 * std::round(x / 2.0);
    return r;
}

Result<double> toDouble(const Context& ctx, const Value& v)
{
    switch (v.type()) {
    case Type::Empty: return 0.0;
    case Type::Null: return raise(ErrorCode::InvalidUseOfNull);
    case Type::Boolean: return v.asBoolean() ? -1.0 : 0.0;
    case Type::Byte: return double(v.asByte());
    case Type::Integer: return double(v.asInteger());
    case Type::Long: return double(v.asLong());
    case Type::Single: return double(v.asSingle());
    case Type::Double: return v.asDouble();
    case Type::Currency: return double(v.asCurrencyUnits()) / 10000.0;
    case Type::Date: return v.asDate();
    case Type::String: {
        auto n = parseNumber(v.asString(), ctx.settings().decimalSeparator);
        if (!n)
            return raise(ErrorCode::TypeMismatch);
        if (!std::isfinite(*n))
            return raise(ErrorCode::Overflow);
        return *n;
    }
    case Type::Object: return raise(ErrorCode::ObjectNotSet);
    default: return raise(ErrorCode::TypeMismatch);
    }
}

Result<int32_t> doubleToLong(double x)
{
    double r = roundHalfEven(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return raise(ErrorCode::Overflow);
    return int32_t(r);
}

Result<int64_t> doubleToCurrencyUnits(double x)
{
    double units = roundHalfEven(x * 10000.0);
    if (!(units >= -9223372036854775808.0 && units < 9223372036854775808.0))
        return raise(ErrorCode::Overflow);
    return int64_t(units);
}

Result<int32_t> toLong(const Context& ctx, const Value& v)
{
    switch (v.type()) {
    case Type::Byte: return int32_t(v.asByte());
    case Type::Integer: return int32_t(v.asInteger());
    case Type::Long: return v.asLong();
    case Type::Boolean: return v.asBoolean() ? -1 : 0;
    case Type::Currency: {
        int64_t q = int64_t(divideHalfEven(v.asCurrencyUnits(), 10000));
        if (q < std::numeric_limits<int32_t>::min() || q > std::numeric_limits<int32_t>::max())
            return raise(ErrorCode::Overflow);
        return int32_t(q);
    }
    default: {
        auto d = toDouble(ctx, v);
        if (!d)
            return d.error();
        return doubleToLong(d.value());
    }
    }
}

Result<int16_t> toInteger(const Context& ctx, const Value& v)
{
    auto l = toLong(ctx, v);
    if (!l)
        return l.error();
    if (l.value() < -32768 || l.value() > 32767)
        return raise(ErrorCode::Overflow);
    return int16_t(l.value());
}

Result<uint8_t> toByte(const Context& ctx, const Value& v)
{
    // A Boolean keeps its bit pattern: True is all ones.
    if (v.is(Type::Boolean))
        return uint8_t(v.asBoolean() ? 255 : 0);
    auto l = toLong(ctx, v);
    if (!l)
        return l.error();
    if (l.value() < 0 || l.value() > 255)
        return raise(ErrorCode::Overflow);
    return uint8_t(l.value());
}

Result<float> toSingle(const Context& ctx, const Value& v)
{
    if (v.is(Type::Single))
        return v.asSingle();
    auto d = toDouble(ctx, v);
    if (!d)
        return d.error();
    if (std::fabs(d.value()) > double(std::numeric_limits<float>::max()))
        return raise(ErrorCode::Overflow);
    return float(d.value());
}

// A plain decimal text read exactly to units of 1/10,000, so that the extremes of the
// Currency range survive the trip; nullopt when the text needs the general reading.
std::optional<__int128> exactCurrencyUnits(std::u16string_view text, char16_t sep)
{
    const char16_t group = sep == u',' ? u'.' : u',';
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    for (bool sign = false, currency = false; i < text.size(); ++i) {
        if (text[i] == u'$' && !currency)
            currency = true;
        else if ((text[i] == u'+' || text[i] == u'-') && !sign) {
            sign = true;
            negative = text[i] == u'-';
        } else
            break;
    }
    __int128 units = 0;
    int digits = 0;
    for (; i < text.size() && ((text[i] >= u'0' && text[i] <= u'9') || text[i] == group); ++i) {
        if (text[i] == group)
            continue;
        units = units * 10 + (text[i] - u'0');
        if (++digits > 20)
            return std::nullopt;
    }
    units *= 10000;
    int fraction = 0;
    int roundDigit = -1;
    bool sticky = false;
    if (i < text.size() && text[i] == sep) {
        static const int scale[] = {1000, 100, 10, 1};
        for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++fraction) {
            if (fraction < 4)
                units += scale[fraction] * (text[i] - u'0');
            else if (fraction == 4)
                roundDigit = text[i] - u'0';
            else if (text[i] != u'0')
                sticky = true;
        }
    }
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i != text.size())
        return std::nullopt;
    if (roundDigit > 5 || (roundDigit == 5 && (sticky || (units & 1))))
        ++units;
    return negative ? -units : units;
}

Result<int64_t> toCurrencyUnits(const Context& ctx, const Value& v)
{
    if (v.is(Type::String) && parseNumber(v.asString(), ctx.settings().decimalSeparator)) {
        if (auto exact = exactCurrencyUnits(v.asString(), ctx.settings().decimalSeparator)) {
            if (*exact > std::numeric_limits<int64_t>::max() ||
                *exact < std::numeric_limits<int64_t>::min())
                return raise(ErrorCode::Overflow);
            return int64_t(*exact);
        }
    }
    switch (v.type()) {
    case Type::Currency: return v.asCurrencyUnits();
    case Type::Byte: return int64_t(v.asByte()) * 10000;
    case Type::Integer: return int64_t(v.asInteger()) * 10000;
    case Type::Long: return int64_t(v.asLong()) * 10000;
    case Type::Boolean: return v.asBoolean() ? int64_t(-10000) : int64_t(0);
    default: {
        auto d = toDouble(ctx, v);
        if (!d)
            return d.error();
        return doubleToCurrencyUnits(d.value());
    }
    }
}

bool isValidDateSerial(double serial)
{
    // 1 January 100 and the last moment of 31 December 9999.
    return serial >= -657434.0 && serial < 2958466.0;
}

Result<double> toDateSerial(const Context& ctx, const Value& v)
{
    switch (v.type()) {
    case Type::Date: return v.asDate();
    case Type::String: {
        // A numeric text is a serial number: CDate("1") is 31 December 1899.
        if (auto n = parseNumber(v.asString(), ctx.settings().decimalSeparator)) {
            if (!isValidDateSerial(*n))
                return raise(ErrorCode::Overflow);
            return *n;
        }
        if (auto d = parseDateText(v.asString()))
            return *d;
        return raise(ErrorCode::TypeMismatch);
    }
    default: {
        auto d = toDouble(ctx, v);
        if (!d)
            return d.error();
        if (!isValidDateSerial(d.value()))
            return raise(ErrorCode::Overflow);
        return d.value();
    }
    }
}

Result<bool> toBoolean(const Context& ctx, const Value& v)
{
    switch (v.type()) {
    case Type::Empty: return false;
    case Type::Null: return raise(ErrorCode::InvalidUseOfNull);
    case Type::Boolean: return v.asBoolean();
    case Type::Byte: return v.asByte() != 0;
    case Type::Integer: return v.asInteger() != 0;
    case Type::Long: return v.asLong() != 0;
    case Type::Single: return v.asSingle() != 0;
    case Type::Double: return v.asDouble() != 0;
    case Type::Currency: return v.asCurrencyUnits() != 0;
    case Type::Date: return v.asDate() != 0;
    case Type::String: {
        const auto& s = v.asString();
        // #TRUE# and #FALSE# are the forms the language writes Booleans in to files.
        if (equalsAsciiNoCase(s, u"True") || equalsAsciiNoCase(s, u"#True#"))
            return true;
        if (equalsAsciiNoCase(s, u"False") || equalsAsciiNoCase(s, u"#False#"))
            return false;
        auto n = parseNumber(s, ctx.settings().decimalSeparator);
        if (!n)
            return raise(ErrorCode::TypeMismatch);
        return *n != 0;
    }
    case Type::Object: return raise(ErrorCode::ObjectNotSet);
    default: return raise(ErrorCode::TypeMismatch);
    }
}

Result<std::u16string> toText(const Context& ctx, const Value& v)
{
    const char16_t sep = ctx.settings().decimalSeparator;
    switch (v.type()) {
    case Type::Empty: return std::u16string();
    case Type::Null: return raise(ErrorCode::InvalidUseOfNull);
    case Type::Boolean: return std::u16string(v.asBoolean() ? u"True" : u"False");
    case Type::Byte: return formatInteger(v.asByte());
    case Type::Integer: return formatInteger(v.asInteger());
    case Type::Long: return formatInteger(v.asLong());
    case Type::Single: return formatSingle(v.asSingle(), sep);
    case Type::Double: return formatDouble(v.asDouble(), sep);
    case Type::Currency: return formatCurrency(v.asCurrencyUnits(), sep);
    case Type::Date: return formatDateDefault(v.asDate());
    case Type::String: return v.asString();
    case Type::Object: return raise(ErrorCode::ObjectNotSet);
    default: return raise(ErrorCode::TypeMismatch);
    }
}

std::u16string formatDouble(double x, char16_t decimalSeparator)
{
    return formatFloating(x, 15, decimalSeparator);
}

std::u16string formatSingle(float x, char16_t decimalSeparator)
{
    return formatFloating(double(x), 7, decimalSeparator);
}

std::u16string formatInteger(int64_t n)
{
    std::u16string out;
    for (char c : std::to_string(n))
        out.push_back(char16_t(c));
    return out;
}

std::u16string formatCurrency(int64_t units, char16_t decimalSeparator)
{
    bool negative = units < 0;
    // Magnitude in unsigned arithmetic so that the most negative amount survives.
    uint64_t mag = negative ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    std::u16string out;
    if (negative)
        out.push_back(u'-');
    for (char c : std::to_string(mag / 10000))
        out.push_back(char16_t(c));
    unsigned frac = unsigned(mag % 10000);
    if (frac != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04u", frac);
        std::string f(buf);
        while (f.back() == '0')
            f.pop_back();
        out.push_back(decimalSeparator);
        for (char c : f)
            out.push_back(char16_t(c));
    }
    return out;
}

} // namespace script
