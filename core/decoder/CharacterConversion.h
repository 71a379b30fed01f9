// A code to the one character it stands for: ASCII, then the ANSI code page.
#pragma once

#include "base/codepage/Windows1252.h"

#include <cstdint>
#include <optional>

namespace decoder {

constexpr std::optional<char16_t> codeToCharacter(int32_t code)
{
    if (code < 0 || code > 255)
        return std::nullopt;
    return codepage::windows1252ToUnicode(uint8_t(code));
}

} // namespace decoder
