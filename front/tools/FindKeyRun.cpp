// tessolin-decode --find-key: each input read whole, searched, and its candidates printed.
#include "front/tools/FindKeyRun.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/CharacterConversion.h"
#include "core/decoder/DecimalSeparator.h"
#include "core/decoder/Decoding.h"
#include "core/keyfinder/KeyFinder.h"
#include "front/tools/ControlEscape.h"
#include "front/tools/DecodeInput.h"
#include "front/tools/DecodeReport.h"
#include "front/tools/InputJobs.h"
#include "front/tools/JsonLines.h"
#include "front/tools/OrderedJobs.h"

#include <cerrno>
#include <cstring>

namespace cli {

namespace {

constexpr size_t kPreviewLength = 60;

// The kind of file, or the start of the candidate's text as the window would show it, its
// controls escaped.
std::string preview(const keyfinder::Candidate& candidate)
{
    if (!candidate.kind.empty())
        return candidate.kind;
    std::u16string text;
    for (const char c : std::string_view(candidate.text).substr(0, kPreviewLength))
        text.push_back(*decoder::codeToCharacter(uint8_t(c)));
    return escapeControls(text);
}

// The candidates' lines, each after the input's name with -H, or their JSON objects.
std::string findKeyOutput(const DecodeArguments& arguments, const std::string& name,
    const std::vector<keyfinder::Candidate>& candidates)
{
    std::string out;
    for (const keyfinder::Candidate& candidate : candidates) {
        if (arguments.json) {
            out += candidateJson(name, candidate, arguments.separator);
            continue;
        }
        if (arguments.withFilename)
            out += name + '\t';
        out += findKeyLines({candidate});
    }
    return out;
}

} // namespace

std::string findKeyLines(const std::vector<keyfinder::Candidate>& candidates)
{
    std::string out;
    for (const keyfinder::Candidate& c : candidates) {
        out += keyfinder::formatScore(c.score) + '\t' + codepage::toUtf8(c.equation.text()) + '\t' +
            preview(c) + '\t' + codepage::toUtf8(keyfinder::separatorOption(c.separator)) + '\n';
    }
    return out;
}

std::string findKeyNote(std::string_view input, const keyfinder::FindResult& result)
{
    const std::vector<keyfinder::Candidate>& candidates = result.candidates;
    const std::string name = input == "-" ? "standard input" : std::string(input);
    if (candidates.empty() && result.codes == 0)
        return std::string(kDecodeProgram) + ": " + name +
            ": no codes: no number between the separators, or no separator";
    if (candidates.empty()) {
        std::string note = std::string(kDecodeProgram) + ": " + name +
            ": no equation of the known families turns the codes into printable text or a "
            "known kind of file";
        // Decoded codes outside 0 to 255 are dropped: say when that is likely why.
        if (result.lowest < 0 || result.highest > 255)
            note += " (the codes run from " + std::to_string(result.lowest) + " to " +
                std::to_string(result.highest) + "; only 0 to 255 are characters)";
        return note;
    }
    if (candidates.front().score < keyfinder::kReadableScore)
        return std::string(kDecodeProgram) + ": " + name +
            ": nothing reads like text (best score " +
            keyfinder::formatScore(candidates.front().score) + ", below " +
            keyfinder::formatScore(keyfinder::kReadableScore) + ")";
    return {};
}

int runFindKey(const DecodeArguments& arguments)
{
    const char16_t decimalSeparator = decoder::userDecimalSeparator();
    const script::EngineFactory engines =
        script::defaultEngineFactory(script::EngineSettings{decimalSeparator});
    keyfinder::FindOptions options;
    options.count = arguments.candidates;
    options.decimalSeparator = decimalSeparator;
    return eachInput(arguments, [&]() -> InputWorker {
        return [&](const std::string& input) -> InputVerdict {
            std::string bytes;
            if (!readInput(input, [&](std::string_view chunk) {
                    bytes.append(chunk);
                    return true;
                }))
                return {kDecodeFailure};
            const keyfinder::FindResult result = keyfinder::findEquations(
                codepage::fromUtf8(bytes), arguments.separator, engines, options);
            if (result.engineError) {
                printError(decoder::engineUnavailableMessage(*result.engineError));
                return {kDecodeNoEngine, true};
            }
            if (const int error = standardStreams().out(
                    findKeyOutput(arguments, inputName(input), result.candidates))) {
                printError(std::string(kDecodeProgram) +
                    ": writing the output failed: " + std::strerror(error));
                return {kDecodeFailure, true};
            }
            if (const std::string note = findKeyNote(input, result); !note.empty())
                printError(note);
            return {};
        };
    });
}

} // namespace cli
