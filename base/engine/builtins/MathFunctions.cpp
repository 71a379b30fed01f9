// Built-in functions: the math family (Abs, Int, Round, Hex, Rnd ...).
#include "base/engine/Coerce.h"
#include "base/engine/Error.h"
#include "base/engine/builtins/Builtins.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace script {
namespace {

using Args = std::span<const Value>;

// An argument can be missing in two ways: the call ended before it, or its place holds a value of
// Type::Error. Both count as not given, and the size is tested first so that args[i] is not read
// past the end.
bool given(Args args, size_t i) { return i < args.size() && !args[i].is(Type::Error); }

// -0 would print as "-0"; the language has no negative zero.
double noNegativeZero(double x) { return x == 0 ? 0.0 : x; }

// The operand of a function that keeps the subtype: Empty counts as Integer 0, a Boolean as an
// Integer, a text as the Double it reads as.
Result<Value> numericOperand(const Context& ctx, const Value& v)
{
    switch (v.type()) {
    case Type::Empty: return Value::integer(0);
    case Type::Boolean: return Value::integer(v.asBoolean() ? -1 : 0);
    case Type::Byte:
    case Type::Integer:
    case Type::Long:
    case Type::Single:
    case Type::Double:
    case Type::Currency:
    case Type::Date: return v;
    default: {
        auto d = toDouble(ctx, v);
        if (!d)
            return d.error();
        return Value::doubleValue(d.value());
    }
    }
}

// The argument of the functions that take a Double and give one; their rows refuse Null.
Result<double> realArgument(const Context& ctx, const Value& v) { return toDouble(ctx, v); }

Result<Value> absFn(Context& ctx, Args args)
{
    auto operand = numericOperand(ctx, args[0]);
    if (!operand)
        return operand;
    const Value& v = operand.value();
    switch (v.type()) {
    case Type::Integer: {
        // Widened before abs, because -32768 has no positive Integer: it becomes the Long 32768,
        // while the other values stay Integers.
        const int32_t n = std::abs(int32_t(v.asInteger()));
        return n > INT16_MAX ? Value::longValue(n) : Value::integer(int16_t(n));
    }
    case Type::Long: {
        // The same step one size up: -2147483648 becomes the Double 2147483648.
        const int64_t n = std::abs(int64_t(v.asLong()));
        return n > INT32_MAX ? Value::doubleValue(double(n)) : Value::longValue(int32_t(n));
    }
    case Type::Single: return Value::single(std::fabs(v.asSingle()));
    case Type::Currency:
        // Currency has no wider type to move to, and std::abs of the smallest int64_t is
        // undefined, so that one amount is an overflow.
        if (v.asCurrencyUnits() == std::numeric_limits<int64_t>::min())
            return raise(ErrorCode::Overflow);
        return Value::currency(std::abs(v.asCurrencyUnits()));
    case Type::Date: return Value::date(std::fabs(v.asDate()));
    case Type::Double: return Value::doubleValue(std::fabs(v.asDouble()));
    default: return v; // Byte
    }
}

// Int rounds down, Fix toward zero; both keep the subtype.
template <bool RoundDown>
Result<Value> wholePart(Context& ctx, Args args)
{
    auto operand = numericOperand(ctx, args[0]);
    if (!operand)
        return operand;
    const Value& v = operand.value();
    constexpr auto whole = wholeOf<RoundDown>;
    switch (v.type()) {
    case Type::Single: return Value::single(float(whole(v.asSingle())));
    case Type::Double: return Value::doubleValue(whole(v.asDouble()));
    case Type::Date: return Value::date(whole(v.asDate()));
    case Type::Currency: {
        // The units are ten-thousandths, and the division cuts toward zero, which is what Fix
        // wants. Int takes one more off when a negative remainder is left: -1.5 is -15000 units, q
        // is -1 and becomes -2, while Fix keeps -1.
        const int64_t units = v.asCurrencyUnits();
        int64_t q = units / 10000;
        if (RoundDown && units % 10000 < 0)
            --q;
        int64_t result;
        // Int of the lowest amounts leaves the range: -9223372036854775808 units give q =
        // -922337203685478, and 10000 times that is below the smallest int64_t.
        if (__builtin_mul_overflow(q, int64_t(10000), &result))
            return raise(ErrorCode::Overflow);
        return Value::currency(result);
    }
    default: return v; // Byte, Integer, Long
    }
}

Result<Value> sgnFn(Context& ctx, Args args)
{
    auto x = realArgument(ctx, args[0]);
    if (!x)
        return x.error();
    return Value::integer(int16_t(x.value() > 0 ? 1 : x.value() < 0 ? -1 : 0));
}

// Plain functions with one signature each: std::atan and its kin are overloaded, and realFn needs
// one definite address as its template argument.
double atanOf(double x) { return std::atan(x); }
double cosOf(double x) { return std::cos(x); }
double sinOf(double x) { return std::sin(x); }
double tanOf(double x) { return std::tan(x); }

template <double (*F)(double)>
Result<Value> realFn(Context& ctx, Args args)
{
    auto x = realArgument(ctx, args[0]);
    if (!x)
        return x.error();
    return Value::doubleValue(noNegativeZero(F(x.value())));
}

Result<Value> expFn(Context& ctx, Args args)
{
    auto x = realArgument(ctx, args[0]);
    if (!x)
        return x.error();
    const double y = std::exp(x.value());
    // Exp(710) is too large for a Double and comes back infinite, which is reported as overflow. A
    // large negative argument gives 0 and passes.
    if (!std::isfinite(y))
        return raise(ErrorCode::Overflow);
    return Value::doubleValue(y);
}

Result<Value> logFn(Context& ctx, Args args)
{
    auto x = realArgument(ctx, args[0]);
    if (!x)
        return x.error();
    // Zero is refused along with the negatives: std::log would give minus infinity there and NaN
    // below it.
    if (x.value() <= 0)
        return raise(ErrorCode::InvalidCall);
    return Value::doubleValue(noNegativeZero(std::log(x.value())));
}

Result<Value> sqrFn(Context& ctx, Args args)
{
    auto x = realArgument(ctx, args[0]);
    if (!x)
        return x.error();
    if (x.value() < 0)
        return raise(ErrorCode::InvalidCall);
    return Value::doubleValue(std::sqrt(x.value()));
}

double roundDecimal(double x, int32_t digits)
{
    if (digits == 0)
        return noNegativeZero(roundHalfEven(x));
    // Powers of ten up to 1e22 are exact in a Double, so the table adds no error of its own;
    // std::pow serves beyond it. The index needs digits that are not negative, which the caller
    // must ensure.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
        1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double scale = digits < 23 ? kPowers[digits] : std::pow(10.0, double(digits));
    // From 309 digits on the scale is infinite, and the product is infinite too or, for x = 0,
    // NaN. Neither is finite, so the test below hands x back.
    const double scaled = x * scale;
    // Beyond 2^52 a Double has no fraction left at this scale: nothing to round.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0)
        return x;
    return noNegativeZero(roundHalfEven(scaled) / scale);
}

Result<Value> roundFn(Context& ctx, Args args)
{
    // Rounding leaves a Boolean as it is, and a Boolean.
    if (args[0].is(Type::Boolean))
        return args[0];
    const int32_t digits = checkedWhole(ctx, args, 1, 0);
    auto operand = numericOperand(ctx, args[0]);
    if (!operand)
        return operand;
    const Value& v = operand.value();
    switch (v.type()) {
    case Type::Single: return Value::single(float(roundDecimal(v.asSingle(), digits)));
    case Type::Double: return Value::doubleValue(roundDecimal(v.asDouble(), digits));
    case Type::Date: return Value::date(roundDecimal(v.asDate(), digits));
    case Type::Currency: {
        if (digits >= 4)
            return v;
        // The size in units of the last place kept: 100 for two digits, 10000 for none.
        // Round(1.2345, 2) on a Currency divides 12345 by 100, gets 123 and returns 12300 units,
        // or 1.23.
        int64_t unit = 1;
        for (int32_t i = digits; i < 4; ++i)
            unit *= 10;
        const int64_t units = v.asCurrencyUnits();
        const int64_t q = int64_t(divideHalfEven(units, unit));
        int64_t result;
        // Rounding up can pass the top of the range: the largest amount, rounded to no digits,
        // would need 9223372036854780000 units.
        if (__builtin_mul_overflow(q, unit, &result))
            return raise(ErrorCode::Overflow);
        return Value::currency(result);
    }
    default: return v; // Byte, Integer, Long
    }
}

// Hex and Oct show a Byte, an Integer or a Boolean as 16 bits, everything else as 32.
Result<Value> radixText(Context& ctx, const Value& v, unsigned bitsPerDigit)
{
    uint32_t pattern;
    switch (v.type()) {
    case Type::Empty: pattern = 0; break;
    case Type::Byte: pattern = v.asByte(); break;
    // Through uint16_t, so that the sign does not spread into the upper half: Hex of the Integer
    // -1 is FFFF, of the Long -1 FFFFFFFF.
    case Type::Integer: pattern = uint16_t(v.asInteger()); break;
    case Type::Boolean: pattern = v.asBoolean() ? 0xFFFFu : 0u; break;
    default: {
        auto n = toLong(ctx, v);
        if (!n)
            return n.error();
        pattern = uint32_t(n.value());
    }
    }
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const uint32_t mask = (1u << bitsPerDigit) - 1;
    // 32 bits need 8 hexadecimal or 11 octal digits, so 16 places are enough. The digits are
    // filled in from the end, lowest first, and the do loop runs once even for 0, which shows as
    // "0".
    char16_t buffer[16];
    size_t start = sizeof(buffer) / sizeof(buffer[0]);
    do {
        buffer[--start] = kDigits[pattern & mask];
        pattern >>= bitsPerDigit;
    } while (pattern != 0);
    return Value::string(std::u16string(buffer + start, std::end(buffer)));
}

Result<Value> hexFn(Context& ctx, Args args) { return radixText(ctx, args[0], 4); }
Result<Value> octFn(Context& ctx, Args args) { return radixText(ctx, args[0], 3); }

// No argument or a positive one takes the next number, zero repeats the last one, and a negative
// one sets the state before the next number is taken.
Result<Value> rndFn(Context& ctx, Args args)
{
    if (!given(args, 0))
        return Value::single(ctx.nextRandom());
    ctx.markNondeterministic();
    uint32_t& state = ctx.randomState();
    auto x = realArgument(ctx, args[0]);
    if (!x)
        return x.error();
    // Converting a double beyond the range of float is undefined, so such values are refused
    // before the cast.
    if (std::fabs(x.value()) > FLT_MAX)
        return raise(ErrorCode::Overflow);
    // The tests below look at the narrowed value: 1E-300 becomes 0 as a Single and so repeats the
    // last number.
    const float seed = float(x.value());
    if (seed == 0)
        return Value::single(ctx.lastRandom());
    if (seed < 0) {
        // A negative argument seeds from the bits of its Single, so it repeats its number.
        uint32_t bits;
        std::memcpy(&bits, &seed, sizeof bits);
        // The state keeps 24 bits, so the top byte is added in before the mask drops it. Without
        // that, -1 (BF800000) and -4 (C0800000) would share the seed 800000; with it they give
        // 8000BF and 8000C0.
        state = (bits + (bits >> 24)) & 0xFFFFFFu;
    }
    return Value::single(ctx.nextRandom());
}

using enum ArgKind;

// Each row gives the name, the least and the greatest number of arguments, the body and the checks
// on its arguments. The bodies lean on these checks: roundFn indexes its powers with a number of
// digits that the row has passed as Length.
constexpr Builtin kMathBuiltins[] = {
    {u"Abs", 1, 1, absFn, {{{0, NullIsNull}}}},
    {u"Atn", 1, 1, realFn<atanOf>, {{{0, NotNull}}}},
    {u"Cos", 1, 1, realFn<cosOf>, {{{0, NotNull}}}},
    {u"Exp", 1, 1, expFn, {{{0, NotNull}}}},
    {u"Fix", 1, 1, wholePart<false>, {{{0, NullIsNull}}}, QuickForm::TowardZero},
    {u"Hex", 1, 1, hexFn, {{{0, NullIsNull}}}},
    {u"Int", 1, 1, wholePart<true>, {{{0, NullIsNull}}}, QuickForm::RoundDown},
    {u"Log", 1, 1, logFn, {{{0, NotNull}}}},
    {u"Oct", 1, 1, octFn, {{{0, NullIsNull}}}},
    {u"Rnd", 0, 1, rndFn, {{{0, NotNull}}}, QuickForm::NextRandom},
    {u"Round", 1, 2, roundFn, {{{1, Length}, {0, NullIsNull}}}},
    {u"Sgn", 1, 1, sgnFn, {{{0, NotNull}}}},
    {u"Sin", 1, 1, realFn<sinOf>, {{{0, NotNull}}}},
    {u"Sqr", 1, 1, sqrFn, {{{0, NotNull}}}},
    {u"Tan", 1, 1, realFn<tanOf>, {{{0, NotNull}}}},
};

} // namespace

std::span<const Builtin> mathBuiltins() { return kMathBuiltins; }

} // namespace script
