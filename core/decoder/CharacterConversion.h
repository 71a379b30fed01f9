// A code to the one character it stands for: ASCII, then the ANSI code page.
#pragma once

#include "base/codepage/Windows1252.h"

#include <cstdint>
#include <optional>

namespace decoder {

// What a code stands for: a byte of the ANSI code page (the window's rule), or a Unicode scalar
// value (tessolin-decode --unicode).
enum class CodeRange : uint8_t { Windows1252, Unicode };

constexpr std::optional<char16_t> codeToCharacter(int32_t code)
{
    if (code < 0 || code > 255)
        return std::nullopt;
    return codepage::windows1252ToUnicode(uint8_t(code));
}

// A Unicode scalar value as its UTF-16 units: the second is 0 for one below 10000.
struct Utf16Units {
    char16_t first = 0;
    char16_t second = 0;
};

constexpr std::optional<Utf16Units> codeToUnicode(int32_t code)
{
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    if (code < 0x10000)
        return Utf16Units{char16_t(code), 0};
    const int32_t v = code - 0x10000;
    return Utf16Units{char16_t(0xD800 + (v >> 10)), char16_t(0xDC00 + (v & 0x3FF))};
}

} // namespace decoder
