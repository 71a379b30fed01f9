// tessolin-decode --report: what one input's decode saw and dropped, as lines for standard error.
#include "front/tools/DecodeReport.h"

#include "base/codepage/Utf8.h"
#include "front/tools/ControlEscape.h"

namespace cli {

namespace {

// An element's start made readable on a terminal.
std::string shown(const decoder::SkippedElement& skipped)
{
    std::string text = "\"" + escapeControls(skipped.start, true) + "\"";
    if (skipped.length > skipped.start.size())
        text += "...";
    return text;
}

std::string reason(const decoder::SkippedElement& skipped)
{
    using decoder::ElementStatus;
    switch (skipped.status) {
    case ElementStatus::NotANumber: return "not a number";
    case ElementStatus::OutOfRange: return "outside 0 to 255";
    case ElementStatus::EngineError: {
        std::string text = "error " + std::to_string(skipped.errorNumber);
        if (!skipped.errorDescription.empty())
            text += ": " + codepage::toUtf8(skipped.errorDescription);
        return text;
    }
    case ElementStatus::TooLong:
        return "too long (" + std::to_string(skipped.length) + " characters)";
    default: return "not decoded";
    }
}

} // namespace

std::string inputName(std::string_view input)
{
    return input == "-" ? std::string("(standard input)") : std::string(input);
}

std::string decodeReport(std::string_view input, const decoder::StreamSummary& summary)
{
    std::string text = inputName(input) + ": ";
    if (!summary.separatorFound)
        return text + "separator not found, nothing decoded";
    text += std::to_string(summary.elements) + " elements, " + std::to_string(summary.characters) +
        " characters, " + std::to_string(summary.skipped) + " skipped, " +
        std::to_string(summary.empty) + " empty";
    for (const decoder::SkippedElement& skipped : summary.firstSkipped)
        text += "\n  element " + std::to_string(skipped.index) + " " + shown(skipped) + ": " +
            reason(skipped);
    if (summary.skipped > summary.firstSkipped.size())
        text += "\n  ...";
    return text;
}

} // namespace cli
