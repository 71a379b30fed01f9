// The output's narrowing to Windows-1252, sixteen characters at a time, against one at a time.
#include "front/tools/DecodeOutput.h"

#include "base/codepage/Windows1252.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(DecodeOutput, NarrowsEveryCharacterInEveryPositionAsOneAtATime)
{
    // Mostly bytes' own characters, with those of 0x80 to 0x9F and some without a byte among them.
    std::mt19937 random(1252);
    std::u16string text;
    for (int i = 0; i < 200000; ++i) {
        const unsigned pick = random() % 8;
        text.push_back(pick < 5 ? char16_t(random() % 256)
                : pick < 7      ? codepage::windows1252ToUnicode(uint8_t(0x80 + random() % 32))
                                : char16_t(random() % 0x10000));
    }
    for (size_t from = 0; from < 17; ++from) {
        const std::u16string_view part = std::u16string_view(text).substr(from);
        std::string got(part.size(), '\0');
        cli::toWindows1252(part, got.data());
        for (size_t i = 0; i < part.size(); ++i)
            ASSERT_EQ(uint8_t(got[i]), codepage::windows1252ByteOr(part[i], '?'))
                << "from " << from << ", character " << i;
    }
}

} // namespace
