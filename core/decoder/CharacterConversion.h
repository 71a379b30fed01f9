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

} // namespace decoder
