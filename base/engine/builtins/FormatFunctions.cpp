// Built-in functions: FormatNumber, FormatCurrency, FormatPercent and FormatDateTime, US English.
#include "base/engine/Coerce.h"
#include "base/engine/Dates.h"
#include "base/engine/Error.h"
#include "base/engine/builtins/Builtins.h"

#include <charconv>
#include <cmath>
#include <string>

namespace script {
namespace {

using Args = std::span<const Value>;

// A decimal number: the digits, and how many of them stand before the decimal point (may be
// negative or exceed the digits, for 0.001 or 1E+20).
struct Decimal {
    // Starts with a nonzero digit, and empty means zero. 1234.5 is "12345" with point 4; 0.001 is
    // "1" with point -2.
    std::string digits;
    int point = 0;
    bool negative = false;
};

// A number with the significant digits that CStr shows (15, or 7 for a Single); the formatting
// rounds that text, so 1.005 rounds to 1.01 as the user reads it, not as the binary value lies.
Decimal decimalOf(double x, int significant)
{
    Decimal d;
    d.negative = x < 0;
    if (x == 0)
        return d;
    if (!std::isfinite(x))
        return d;
    char buf[64];
    // Scientific form puts one digit before the point, so a precision of significant - 1 gives
    // exactly `significant` digits. 1.005 becomes 1.00500000000000e+00.
    auto end = std::to_chars(
        buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, significant - 1)
                   .ptr;
    const char* p = buf;
    for (; p != end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    int exponent = 0;
    // from_chars accepts a minus but not a plus, so the plus has to be stepped over.
    if (p != end)
        std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    d.point = exponent + 1;
    // With the padding zeros gone, roundTo can tell from the length alone that there is nothing to
    // cut.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Units are ten-thousandths, so the digits come straight from the integer without passing through
// a Double: 12345 units give "12345" with point 1, that is 1.2345.
Decimal decimalOfCurrency(int64_t units)
{
    Decimal d;
    d.negative = units < 0;
    // Negating as unsigned also works for the lowest int64, whose magnitude has no signed form.
    uint64_t mag = d.negative ? uint64_t(0) - uint64_t(units) : uint64_t(units);
    if (mag == 0)
        return d;
    d.digits = std::to_string(mag);
    d.point = int(d.digits.size()) - 4;
    return d;
}

// Half away from zero, to `places` digits after the point.
void roundTo(Decimal& d, int places)
{
    // The number of leading digits that survive. For 1.005 to 2 places it is 1 + 2 = 3, the next
    // digit is 5, and "100" goes up to "101".
    const long keep = long(d.point) + places;
    if (keep >= long(d.digits.size()))
        return;
    // The first digit lies at least one place below the one that decides, so the value is under
    // half a unit: 0.004 to 1 place is zero. When keep is exactly 0 the first digit still decides,
    // and 0.006 to 2 places becomes 0.01.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        size_t i = d.digits.size();
        // The carry runs left through nines. 9.995 to 2 places leaves "999", which turns into
        // "000", gains a leading 1 and moves the point: 10.00.
        while (i > 0 && d.digits[i - 1] == '9')
            d.digits[--i] = '0';
        if (i == 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[i - 1];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

enum class Style { Number, Currency, Percent };

struct Options {
    int places = 2;
    bool leadingDigit = true;
    bool parentheses = false;
    bool groupDigits = true;
};

// A tristate: -2 (or omitted) keeps the regional default, 0 is False, anything else True.
bool tristate(const Context& ctx, Args args, size_t i, bool regional)
{
    const int32_t n = checkedWhole(ctx, args, i, -2);
    return n == -2 ? regional : n != 0;
}

// The arguments after the number, as the row's checks let them through.
Options options(const Context& ctx, Args args, Style style)
{
    Options o;
    o.parentheses = style == Style::Currency; // US English shows negative amounts as ($1.00)
    if (const int32_t places = checkedWhole(ctx, args, 1, -1); places >= 0)
        o.places = int(places);
    o.leadingDigit = tristate(ctx, args, 2, o.leadingDigit);
    o.parentheses = tristate(ctx, args, 3, o.parentheses);
    o.groupDigits = tristate(ctx, args, 4, o.groupDigits);
    return o;
}

// Currency stays exact because its int64 can hold more than 15 digits. A Single is cut to 7 digits
// because widening exposes binary noise: 0.1 would otherwise read as 0.100000001490116.
Result<Decimal> numberArgument(const Context& ctx, const Value& v)
{
    if (v.is(Type::Currency))
        return decimalOfCurrency(v.asCurrencyUnits());
    if (v.is(Type::Single))
        return decimalOf(double(v.asSingle()), 7);
    auto x = toDouble(ctx, v);
    if (!x)
        return x.error();
    return decimalOf(x.value(), 15);
}

Status acceptsNumber(const Context& ctx, const Value& v)
{
    if (auto number = numberArgument(ctx, v); !number)
        return number.error();
    return {};
}

Result<Value> formatFn(Context& ctx, Args args, Style style)
{
    Decimal d = checked(numberArgument(ctx, args[0]));
    const Options o = options(ctx, args, style);
    if (style == Style::Percent && !d.digits.empty())
        d.point += 2;
    roundTo(d, o.places);

    const uint64_t intDigits = d.point > 0 ? uint64_t(d.point) : 1;
    if (!ctx.spend(intDigits + intDigits / 3 + uint64_t(o.places) + 8))
        return raise(ErrorCode::OutOfStringSpace);

    const char16_t sep = ctx.settings().decimalSeparator;
    const char16_t group = sep == u',' ? u'.' : u',';
    auto digitAt = [&](long i) {
        return i >= 0 && i < long(d.digits.size()) ? char16_t(d.digits[size_t(i)]) : u'0';
    };
    // What rounds to zero shows no sign.
    const bool negative = d.negative && !d.digits.empty();
    std::u16string out;
    out.reserve(size_t(intDigits + intDigits / 3 + uint64_t(o.places) + 8));
    if (negative)
        out.push_back(o.parentheses ? u'(' : u'-');
    if (style == Style::Currency)
        out.push_back(u'$');
    if (d.point > 0) {
        for (long i = 0; i < d.point; ++i) {
            if (o.groupDigits && i > 0 && (d.point - i) % 3 == 0)
                out.push_back(group);
            out.push_back(digitAt(i));
        }
    } else if (o.leadingDigit || o.places == 0) {
        out.push_back(u'0');
    }
    if (o.places > 0) {
        out.push_back(sep);
        Pacer pacer(ctx);
        if (!pacer.inPieces(size_t(o.places), [&](size_t from, size_t to) {
                for (size_t i = from; i < to; ++i)
                    out.push_back(digitAt(long(d.point) + long(i)));
            }))
            return Pacer::cancelled();
    }
    if (style == Style::Percent)
        out.push_back(u'%');
    if (negative && o.parentheses)
        out.push_back(u')');
    return Value::string(std::move(out));
}

// Binds the style at compile time, giving each table entry a function with the common signature.
template <Style style>
Result<Value> formatStyleFn(Context& ctx, Args args)
{
    return formatFn(ctx, args, style);
}

Result<Value> formatDateTimeFn(Context& ctx, Args args)
{
    const double serial = checked(toDateSerial(ctx, args[0]));
    const int32_t named = checkedWhole(ctx, args, 1, 0);
    DayAndSeconds ds = splitSerial(serial);
    switch (named) {
    case 0: return Value::string(formatDateDefault(serial));   // vbGeneralDate
    case 1: return Value::string(formatLongDate(ds.day));      // vbLongDate
    case 2: return Value::string(formatShortDate(ds.day));     // vbShortDate
    case 3: return Value::string(formatLongTime(ds.seconds));  // vbLongTime
    case 4: return Value::string(formatShortTime(ds.seconds)); // vbShortTime
    default: return raise(ErrorCode::InvalidCall);
    }
}

using enum ArgKind;

// The number, the places (-1 keeps the regional default) and three tristates.
constexpr ArgChecks kNumberChecks = {{{0, NullMismatch}, {0, Accepted, 0, 255, acceptsNumber},
    {1, Count}, {2, Whole}, {3, Whole}, {4, Whole}}};

constexpr Builtin kFormatBuiltins[] = {
    {u"FormatCurrency", 1, 5, formatStyleFn<Style::Currency>, kNumberChecks},
    {u"FormatDateTime", 1, 2, formatDateTimeFn,
        {{{0, NullMismatch}, {0, Accepted, 0, 255, acceptsDate}, {1, Whole}}}},
    {u"FormatNumber", 1, 5, formatStyleFn<Style::Number>, kNumberChecks},
    {u"FormatPercent", 1, 5, formatStyleFn<Style::Percent>, kNumberChecks},
};

} // namespace

std::span<const Builtin> formatBuiltins() { return kFormatBuiltins; }

} // namespace script
