// A value or an element's text to a signed 32-bit code.
#include "core/decoder/IntegerConversion.h"

#include "base/engine/Coerce.h"

#include <cmath>

namespace decoder {

// Turns doubles, text, currency units and script values into signed 32-bit codes; a failure is
// told by the status, with code 0. valueToCode picks the route by type: floating types and dates
// go through numberToCode, strings through textToCode, whose fallback fullTextToCode ends in
// numberToCode too. Currency has its own integer rounding, half to even like the rest.
CodeResult numberToCode(double x)
{
    if (std::isnan(x))
        return {CodeStatus::NotANumber, 0};
    const double rounded = script::roundHalfEven(x);
    // Checked after rounding: 2147483647.5 becomes 2147483648 and fails, while -2147483648.5
    // becomes -2147483648 and passes. Infinities fail here too, so the cast below stays in range.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return {CodeStatus::OutOfRange, 0};
    return {CodeStatus::Ok, int32_t(rounded)};
}

CodeResult fullTextToCode(std::u16string_view text, char16_t decimalSeparator)
{
    while (!text.empty() && isPadding(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isPadding(text.back()))
        text.remove_suffix(1);
    const std::optional<double> number = script::parseNumber(text, decimalSeparator);
    if (!number)
        return {CodeStatus::NotANumber, 0};
    return numberToCode(*number);
}

namespace {

// Currency is exact: round its units without going through a double.
CodeResult currencyToCode(int64_t units)
{
    const auto whole = int64_t(script::divideHalfEven(units, 10000));
    if (whole < INT32_MIN || whole > INT32_MAX)
        return {CodeStatus::OutOfRange, 0};
    return {CodeStatus::Ok, int32_t(whole)};
}

} // namespace

CodeResult valueToCode(const script::Value& value, char16_t decimalSeparator)
{
    using script::Type;
    switch (value.type()) {
    case Type::Empty: return {CodeStatus::Ok, 0};
    case Type::Boolean: return {CodeStatus::Ok, value.asBoolean() ? -1 : 0};
    case Type::Byte: return {CodeStatus::Ok, value.asByte()};
    case Type::Integer: return {CodeStatus::Ok, value.asInteger()};
    case Type::Long: return {CodeStatus::Ok, value.asLong()};
    case Type::Single: return numberToCode(value.asSingle());
    case Type::Double: return numberToCode(value.asDouble());
    case Type::Date: return numberToCode(value.asDate());
    case Type::Currency: return currencyToCode(value.asCurrencyUnits());
    case Type::String: return textToCode(value.asString(), decimalSeparator);
    case Type::Null:
    case Type::Object:
    case Type::Error:
    case Type::Array: break;
    }
    return {CodeStatus::NotANumber, 0};
}

} // namespace decoder
