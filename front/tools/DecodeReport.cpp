// tessolin-decode --report: what one input's decode saw and dropped, as lines for standard error.
#include "front/tools/DecodeReport.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/SkipReason.h"

namespace cli {

std::string inputName(std::string_view input)
{
    return input == "-" ? std::string("(standard input)") : std::string(input);
}

std::string decodeReport(std::string_view input, const decoder::StreamSummary& summary,
    decoder::CodeRange range, bool separatorOptional)
{
    std::string text = inputName(input) + ": ";
    if (!summary.separatorFound && !separatorOptional)
        return text + "separator not found, nothing decoded";
    text += std::to_string(summary.elements) + " elements, " + std::to_string(summary.characters) +
        " characters, " + std::to_string(summary.skipped) + " skipped, " +
        std::to_string(summary.empty) + " empty";
    for (const decoder::SkippedElement& skipped : summary.firstSkipped)
        text += "\n  " + codepage::toUtf8(decoder::skipLine(skipped, range));
    if (summary.skipped > summary.firstSkipped.size())
        text += "\n  ...";
    return text;
}

} // namespace cli
