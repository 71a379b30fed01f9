// A value or an element's text to a signed 32-bit code.
#pragma once

#include "base/engine/Digits.h"
#include "base/engine/Value.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace decoder {

enum class CodeStatus : uint8_t { Ok, NotANumber, OutOfRange };

struct CodeResult {
    CodeStatus status = CodeStatus::NotANumber;
    int32_t code = 0;

    bool ok() const { return status == CodeStatus::Ok; }
    friend bool operator==(const CodeResult&, const CodeResult&) = default;
};

// Spaces, tabs and line breaks around a number; a paste often ends with a line break.
inline bool isPadding(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The quick answer for padding, an optional sign and ASCII digits; nullopt for any other shape,
// which textToCode then hands to the engine's number rules. Both always agree.
inline std::optional<CodeResult> plainTextToCode(std::u16string_view text)
{
    if (text.empty())
        return CodeResult{CodeStatus::NotANumber, 0};
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isPadding(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    const script::DigitRun digits = script::scanDecimal(text, i, 18);
    if (digits.end == i || (digits.end < n && script::isDecimalDigit(text[digits.end])))
        return std::nullopt;
    i = digits.end;
    auto value = int64_t(digits.value);
    while (i < n && isPadding(text[i]))
        ++i;
    if (i != n)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return CodeResult{CodeStatus::OutOfRange, 0};
    return CodeResult{CodeStatus::Ok, int32_t(value)};
}

// A number rounded half to even; outside the signed 32-bit range it fails.
CodeResult numberToCode(double x);

// The text rules of the engine (decimal, exponent, &H, &O) with padding around the number.
CodeResult fullTextToCode(std::u16string_view text, char16_t decimalSeparator);

inline CodeResult textToCode(std::u16string_view text, char16_t decimalSeparator)
{
    if (auto quick = plainTextToCode(text))
        return *quick;
    return fullTextToCode(text, decimalSeparator);
}

// An evaluated value: numbers rounded, Boolean -1 or 0, Empty 0, text as above; Null, arrays and
// objects fail.
CodeResult valueToCode(const script::Value& value, char16_t decimalSeparator);

} // namespace decoder
