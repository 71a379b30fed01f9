// The single-byte code page that stands for the system's ANSI code page: Windows-1252.
#pragma once

#include <cstdint>
#include <optional>

namespace codepage {

// Bytes 0x80 to 0x9F; the five that Windows-1252 leaves undefined map to the control characters
// with the same numbers, so that every byte round-trips.
inline constexpr char16_t kWindows1252High[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

constexpr char16_t windows1252ToUnicode(uint8_t byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

// nullopt for a character that has no byte in the code page.
constexpr std::optional<uint8_t> unicodeToWindows1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return uint8_t(c);
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] == c)
            return uint8_t(0x80 + i);
    }
    return std::nullopt;
}

} // namespace codepage
