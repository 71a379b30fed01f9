// Windows-1252 both ways: each byte's character leads back to the byte, every other character to none.
#include "base/codepage/Windows1252.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

TEST(Windows1252, EveryCharacterMapsBackToItsByteOrToNone)
{
    std::array<std::optional<uint8_t>, 0x10000> want{};
    for (int byte = 0; byte < 256; ++byte)
        want[codepage::windows1252ToUnicode(uint8_t(byte))] = uint8_t(byte);
    for (char32_t c = 0; c < 0x10000; ++c)
        ASSERT_EQ(codepage::unicodeToWindows1252(char16_t(c)), want[c]) << std::hex << unsigned(c);
}

} // namespace
