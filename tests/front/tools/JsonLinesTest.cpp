// A plain decode's JSON object built from pieces of its text, in memory and past it.
#include "front/tools/JsonLines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string line(cli::InputJson& json, const decoder::StreamSummary& summary)
{
    std::string out;
    EXPECT_EQ(json.write("in.txt", u"%CHARCODE%", summary,
                  [&](std::string_view piece) {
                      out += piece;
                      return true;
                  }),
        0);
    return out;
}

TEST(InputJson, PiecesGiveTheObjectOfTheWholeText)
{
    decoder::StreamSummary summary;
    summary.elements = 5;
    summary.skipped = 1;
    const std::u16string text = u"a\U0001F600\"\n\xE9";
    const std::string want =
        "{\"file\":\"in.txt\",\"codes\":5,\"skipped\":1,\"text\":\"a\xF0\x9F\x98\x80"
        "\\\"\\n\xC3\xA9\",\"hex\":\"61f09f9880220ac3a9\",\"equation\":"
        "\"%CHARCODE%\"}\n";
    EXPECT_EQ(cli::inputJson("in.txt", u"%CHARCODE%", summary, text, true), want);
    // Every cut, the pair's two halves included.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        cli::InputJson json(true);
        ASSERT_EQ(json.add(std::u16string_view(text).substr(0, cut)), 0);
        ASSERT_EQ(json.add(std::u16string_view(text).substr(cut)), 0);
        EXPECT_EQ(line(json, summary), want) << cut;
    }
    // A lone first half at the end is one character that is not UTF-8, as in the whole text.
    cli::InputJson lone(true);
    ASSERT_EQ(lone.add(u"a\xD83D"), 0);
    EXPECT_EQ(
        line(lone, summary), cli::inputJson("in.txt", u"%CHARCODE%", summary, u"a\xD83D", true));
}

TEST(InputJson, PastMemoryTheFieldsComeBackFromTheirFiles)
{
    decoder::StreamSummary summary;
    const std::u16string piece(
        4096, u'\u20AC'); // the euro sign: three bytes in the text, one in hex
    cli::InputJson json(false);
    std::string text, hex;
    while (!json.spilled()) {
        ASSERT_EQ(json.add(piece), 0);
        for (size_t i = 0; i < piece.size(); ++i) {
            text += "\xE2\x82\xAC";
            hex += "80";
        }
    }
    ASSERT_EQ(json.add(u"Hi"), 0);
    const std::string got = line(json, summary);
    EXPECT_TRUE(got ==
        "{\"file\":\"in.txt\",\"codes\":0,\"skipped\":0,\"text\":\"" + text + "Hi\",\"hex\":\"" +
            hex + "4869\",\"equation\":\"%CHARCODE%\"}\n")
        << got.size();
}

} // namespace
