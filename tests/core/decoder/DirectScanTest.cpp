// Direct mode's bulk scan must give exactly what decoding element by element gives.
#include "core/decoder/Decoding.h"

#include "tests/core/decoder/ElementByElement.h"
#include "tests/core/decoder/FakeEngine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

TEST(DirectScan, AgreesWithElementByElementDecoding)
{
    using namespace std::string_view_literals;
    // A view of the whole literal, the NUL at its end included.
    const std::u16string_view alphabet =
        u"0123456789012345678901234567890123456789,,,,,,  -+\n\r\t.aH&\0"sv;
    ASSERT_EQ(alphabet.back(), u'\0');
    auto engines = decoder::testing::fakeEngines(std::make_shared<decoder::testing::EngineLog>());
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        const size_t length = random() % 48;
        for (size_t i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        for (std::u16string_view separator : {u",", u" "}) {
            decoder::DecodeRequest request;
            request.separator = separator;
            const auto result = decoder::Decoding::run(request, text, engines);
            if (text.find(separator) == std::u16string::npos)
                continue;
            ASSERT_EQ(result.text, decoder::testing::elementByElement(text, separator))
                << "round " << round;
        }
    }
}

} // namespace
