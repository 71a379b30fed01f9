// tessolin-decode --report's lines for a given summary: counts, the skipped elements, the reasons.
#include "front/tools/DecodeReport.h"

#include <gtest/gtest.h>

namespace {

using decoder::ElementStatus;
using decoder::SkippedElement;
using decoder::StreamSummary;

TEST(DecodeReport, SeparatorNotFound)
{
    StreamSummary summary;
    summary.elements = 1;
    EXPECT_EQ(
        cli::decodeReport("-", summary), "(standard input): separator not found, nothing decoded");
    EXPECT_EQ(cli::decodeReport("in.txt", summary), "in.txt: separator not found, nothing decoded");
}

TEST(DecodeReport, EachSkippedElementShownWithItsReason)
{
    StreamSummary summary;
    summary.separatorFound = true;
    summary.elements = 9;
    summary.characters = 2;
    summary.skipped = 6;
    summary.empty = 1;
    summary.firstSkipped = {
        {1, u"300", 3, ElementStatus::OutOfRange, 0, u""},
        {2, u"\"a\tb\\\x01\x7F\u0085\u00A0\u20AC\r\n", 12, ElementStatus::NotANumber, 0, u""},
        {3, u"0", 1, ElementStatus::EngineError, 11, u"Division by zero"},
        {4, u"1", 1, ElementStatus::EngineError, 5, u""},
        {5, u"1111111111", 70000, ElementStatus::TooLong, 0, u""},
    };
    EXPECT_EQ(cli::decodeReport("big.txt", summary),
        "big.txt: 9 elements, 2 characters, 6 skipped, 1 empty\n"
        "  element 1 \"300\": outside 0 to 255\n"
        "  element 2 \"\\\"a\\tb\\\\\\x01\\x7F\\x85\xC2\xA0\xE2\x82\xAC\\r\\n\": not a number\n"
        "  element 3 \"0\": error 11: Division by zero\n"
        "  element 4 \"1\": error 5\n"
        "  element 5 \"1111111111\"...: too long (70000 characters)\n"
        "  ...");
}

// Said only when there were non-empty elements and not one of them gave a character.
TEST(DecodeReport, EveryElementSkipped)
{
    struct Row {
        const char* name;
        uint64_t elements, skipped, empty;
        std::string note;
    };
    const std::string said = "tessolin-decode: in.txt: every element was skipped: error 1002: "
                             "Syntax error";
    for (const Row& row : {
             Row{"all skipped", 3, 3, 0, said},
             Row{"all skipped but the empty ones", 5, 3, 2, said},
             Row{"one decoded", 4, 3, 0, ""},
             Row{"only empty elements", 2, 0, 2, ""},
             Row{"nothing at all", 0, 0, 0, ""},
         }) {
        StreamSummary summary;
        summary.separatorFound = true;
        summary.elements = row.elements;
        summary.skipped = row.skipped;
        summary.empty = row.empty;
        EXPECT_EQ(cli::allSkippedNote("in.txt", summary, u"error 1002: Syntax error"), row.note)
            << row.name;
    }
}

} // namespace
