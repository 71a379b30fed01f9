// tessolin-decode --report: what one input's decode saw and dropped, as lines for standard error.
#include "front/tools/DecodeReport.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/SkipReason.h"
#include "front/tools/DecodeArguments.h"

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

std::string allSkippedNote(
    std::string_view input, const decoder::StreamSummary& summary, std::u16string_view commonReason)
{
    if (summary.skipped == 0 || summary.skipped + summary.empty != summary.elements)
        return {};
    return std::string(kDecodeProgram) + ": " + inputName(input) +
        ": every element was skipped: " + codepage::toUtf8(commonReason);
}

std::string slowElementsNote(std::string_view input, std::chrono::milliseconds each)
{
    return std::string(kDecodeProgram) + ": " + inputName(input) +
        ": elements are running out of the work budget, about " + std::to_string(each.count()) +
        " ms each";
}

} // namespace cli
