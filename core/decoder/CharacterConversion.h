// A code to the one character it stands for: ASCII, then the ANSI code page.
#pragma once

#include "base/codepage/Surrogates.h"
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
    if (code < 0 || code > 0x10FFFF || codepage::isSurrogate(char32_t(code)))
        return std::nullopt;
    if (code < 0x10000)
        return Utf16Units{char16_t(code), 0};
    return Utf16Units{
        codepage::highSurrogateOf(char32_t(code)), codepage::lowSurrogateOf(char32_t(code))};
}

} // namespace decoder
