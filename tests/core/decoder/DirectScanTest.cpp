// Direct mode's bulk scans must give exactly what decoding element by element gives, over UTF-16
// and over UTF-8, the wide scan and the portable one alike.
#include "core/decoder/Decoding.h"

#include "base/codepage/Utf8.h"
#include "tests/core/decoder/ElementByElement.h"
#include "tests/core/decoder/FakeEngine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using decoder::DecodeOutcome;
using decoder::DecodeRequest;
using decoder::ScanPath;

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

// Mostly the elements the wide scan takes, now and then anything else, so that its blocks stop at
// every kind of element and every place.
std::u16string mostlyPlain(std::mt19937& random, std::u16string_view separator, size_t elements)
{
    static const std::u16string_view odd[] = {u"", u" ", u"  7", u"7 ", u"10072", u"00072", u"-5",
        u"+5", u"7.5", u"&H41", u"a", u"\n72", u"72\r", u"\t7", std::u16string_view(u"\0", 1),
        u"\u00e9", u"\u0100", u"\u20ac9", u"1 2", u",", u";", u"\r", u"\n"};
    std::u16string text;
    for (size_t i = 0; i < elements; ++i) {
        const unsigned pick = random() % 100;
        if (pick < 8) {
            text += odd[random() % std::size(odd)];
        } else {
            if (pick < 20)
                text += u' ';
            const size_t digits = 1 + random() % (pick < 90 ? 3 : 4);
            for (size_t d = 0; d < digits; ++d)
                text += char16_t(u'0' + random() % 10);
        }
        text += separator;
    }
    return text;
}

struct Paths {
    DecodeOutcome wide, portable, wideBytes, portableBytes;
};

DecodeOutcome fedAsBytes(DecodeRequest request, ScanPath path, const std::string& bytes,
    const std::vector<size_t>& cuts, const script::EngineFactory& engines,
    const decoder::CancelToken* cancel)
{
    request.scan = path;
    decoder::Decoding decoding(request, engines, cancel);
    size_t from = 0;
    for (size_t cut : cuts) {
        decoding.feedUtf8(std::string_view(bytes).substr(from, cut - from));
        from = cut;
    }
    return decoding.finish();
}

Paths everyPath(const DecodeRequest& request, std::u16string_view text, std::mt19937& random,
    const script::EngineFactory& engines, const decoder::CancelToken* cancel = nullptr)
{
    Paths paths;
    DecodeRequest asked = request;
    paths.wide = decoder::Decoding::run(asked, text, engines, cancel);
    asked.scan = ScanPath::Portable;
    paths.portable = decoder::Decoding::run(asked, text, engines, cancel);
    const std::string bytes = codepage::toUtf8(text);
    std::vector<size_t> cuts;
    for (size_t at = random() % 64; at < bytes.size(); at += 1 + random() % 300)
        cuts.push_back(at);
    cuts.push_back(bytes.size());
    paths.wideBytes = fedAsBytes(request, ScanPath::Widest, bytes, cuts, engines, cancel);
    paths.portableBytes = fedAsBytes(request, ScanPath::Portable, bytes, cuts, engines, cancel);
    return paths;
}

void expectSame(const DecodeOutcome& want, const DecodeOutcome& got)
{
    EXPECT_EQ(got.end, want.end);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.summary.elements, want.summary.elements);
    EXPECT_EQ(got.summary.skipped, want.summary.skipped);
    EXPECT_EQ(got.summary.empty, want.summary.empty);
    EXPECT_EQ(got.summary.characters, want.summary.characters);
    EXPECT_EQ(got.commonReason, want.commonReason);
    ASSERT_EQ(got.summary.firstSkipped.size(), want.summary.firstSkipped.size());
    for (size_t i = 0; i < want.summary.firstSkipped.size(); ++i) {
        EXPECT_EQ(got.summary.firstSkipped[i].index, want.summary.firstSkipped[i].index);
        EXPECT_EQ(got.summary.firstSkipped[i].start, want.summary.firstSkipped[i].start);
        EXPECT_EQ(got.summary.firstSkipped[i].status, want.summary.firstSkipped[i].status);
    }
}

TEST(DirectScan, WideAndPortablePathsAgreeOverTextAndBytes)
{
    auto engines = decoder::testing::fakeEngines(std::make_shared<decoder::testing::EngineLog>());
    std::mt19937 random(7);
    const std::u16string_view separators[] = {u",", u" ", u", ", u"\r\n", u";", u"\n"};
    for (int round = 0; round < 3000; ++round) {
        const std::u16string_view separator = separators[round % std::size(separators)];
        const std::u16string text = mostlyPlain(random, separator, random() % 120);
        DecodeRequest request;
        request.separator = separator;
        // Now and then the skipped elements are listed, which runs the scan in small batches.
        request.keepSkipped = round % 5 == 0 ? 3 : 0;
        // And codes read as Unicode, where every code of four digits is a character.
        const bool unicode = round % 7 == 3;
        request.range = unicode ? decoder::CodeRange::Unicode : decoder::CodeRange::Windows1252;
        SCOPED_TRACE(testing::Message() << "round " << round);
        const Paths paths = everyPath(request, text, random, engines);
        if (!unicode && text.find(separator) != std::u16string::npos) {
            ASSERT_EQ(paths.portable.text, decoder::testing::elementByElement(text, separator));
        }
        expectSame(paths.portable, paths.wide);
        expectSame(paths.portable, paths.wideBytes);
        expectSame(paths.portable, paths.portableBytes);
        if (HasFailure())
            return;
    }
}

// Long runs: the wide scan's slices, and the batches a decoding with a cancel token reports in.
TEST(DirectScan, LongRunsWithProgressBatches)
{
    auto engines = decoder::testing::fakeEngines(std::make_shared<decoder::testing::EngineLog>());
    std::mt19937 random(3);
    for (std::u16string_view separator : {u",", u", "}) {
        SCOPED_TRACE(separator.size());
        std::u16string text;
        for (int i = 0; i < 30000; ++i) {
            text += char16_t(u'0' + random() % 10);
            text += u'8';
            text += separator;
        }
        text += mostlyPlain(random, separator, 3000);
        decoder::CancelToken never;
        DecodeRequest request;
        request.separator = separator;
        const DecodeOutcome plain = decoder::Decoding::run(request, text, engines);
        ASSERT_EQ(plain.text, decoder::testing::elementByElement(text, separator));
        const Paths paths = everyPath(request, text, random, engines, &never);
        expectSame(plain, paths.wide);
        expectSame(plain, paths.portable);
        expectSame(plain, paths.wideBytes);
        expectSame(plain, paths.portableBytes);
    }
}

} // namespace
