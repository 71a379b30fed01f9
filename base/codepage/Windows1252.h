// The single-byte code page that stands for the system's ANSI code page: Windows-1252.
#pragma once

#include <cstddef>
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

namespace detail {

// Characters to bytes in two looks and no search, with no branch to mispredict on mixed text:
// below 0x100 by the character itself, the others of kWindows1252High by a slot that no two share.
// kNoByte marks a character without one.
inline constexpr uint16_t kNoByte = 0x100;

constexpr size_t highSlot(char16_t c) { return (c ^ (c >> 8)) & 127; }

struct ByteIndex {
    uint16_t low[256]{};
    char16_t character[128]{};
    uint16_t high[128]{};
};

constexpr ByteIndex makeByteIndex()
{
    ByteIndex index;
    for (int c = 0; c < 256; ++c)
        index.low[c] = windows1252ToUnicode(uint8_t(c)) == c ? uint16_t(c) : kNoByte;
    for (uint16_t& byte : index.high)
        byte = kNoByte;
    for (int i = 0; i < 32; ++i) {
        const char16_t c = kWindows1252High[i];
        if (c >= 0x100) {
            index.character[highSlot(c)] = c;
            index.high[highSlot(c)] = uint16_t(0x80 + i);
        }
    }
    return index;
}

inline constexpr ByteIndex kByteIndex = makeByteIndex();

constexpr bool everyHighCharacterIndexed()
{
    for (char16_t c : kWindows1252High)
        if (c >= 0x100 && kByteIndex.character[highSlot(c)] != c)
            return false;
    return true;
}
static_assert(everyHighCharacterIndexed(), "two characters share a slot");

} // namespace detail

// The byte of a character, or `missing` for one that has none in the code page.
constexpr uint8_t windows1252ByteOr(char16_t c, uint8_t missing)
{
    const size_t slot = detail::highSlot(c);
    const uint16_t high =
        detail::kByteIndex.character[slot] == c ? detail::kByteIndex.high[slot] : detail::kNoByte;
    const uint16_t byte = c < 0x100 ? detail::kByteIndex.low[c & 0xFF] : high;
    return byte < detail::kNoByte ? uint8_t(byte) : missing;
}

// nullopt for a character that has no byte in the code page.
constexpr std::optional<uint8_t> unicodeToWindows1252(char16_t c)
{
    if (c < 0x80)
        return uint8_t(c);
    const uint8_t byte = windows1252ByteOr(c, 0);
    if (byte == 0)
        return std::nullopt;
    return byte;
}

} // namespace codepage
