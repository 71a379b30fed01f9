// tessolin-decode --find-key: each input read whole, searched, and its candidates printed.
#include "front/tools/FindKeyRun.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/CharacterConversion.h"
#include "core/decoder/DecimalSeparator.h"
#include "core/decoder/Decoding.h"
#include "core/keyfinder/KeyFinder.h"
#include "front/tools/ControlEscape.h"
#include "front/tools/DecodeInput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

constexpr size_t kPreviewLength = 60;

// The start of a candidate's text as the window would show it, its controls escaped.
std::string preview(std::string_view codes)
{
    std::u16string text;
    for (const char c : codes.substr(0, kPreviewLength))
        text.push_back(*decoder::codeToCharacter(uint8_t(c)));
    return escapeControls(text);
}

} // namespace

std::string findKeyLines(const std::vector<keyfinder::Candidate>& candidates)
{
    std::string out;
    for (const keyfinder::Candidate& c : candidates) {
        out += keyfinder::formatScore(c.score) + '\t' + codepage::toUtf8(c.equation.text()) + '\t' +
            preview(c.text) + '\t' + codepage::toUtf8(keyfinder::separatorOption(c.separator)) +
            '\n';
    }
    return out;
}

std::string findKeyNote(std::string_view input, const std::vector<keyfinder::Candidate>& candidates)
{
    const std::string name = input == "-" ? "standard input" : std::string(input);
    if (candidates.empty())
        return std::string(kDecodeProgram) + ": " + name +
            ": no equation of the known families turns the codes into printable text";
    if (candidates.front().score < keyfinder::kReadableScore)
        return std::string(kDecodeProgram) + ": " + name +
            ": nothing reads like text (best score " +
            keyfinder::formatScore(candidates.front().score) + ", below " +
            keyfinder::formatScore(keyfinder::kReadableScore) + ")";
    return {};
}

int runFindKey(const DecodeArguments& arguments)
{
    std::vector<std::string> inputs = arguments.inputs;
    if (inputs.empty())
        inputs.push_back("-");
    const char16_t decimalSeparator = decoder::userDecimalSeparator();
    const script::EngineFactory engines =
        script::defaultEngineFactory(script::EngineSettings{decimalSeparator});
    keyfinder::FindOptions options;
    options.count = arguments.candidates;
    options.decimalSeparator = decimalSeparator;
    int status = kDecodeDone;
    for (const std::string& input : inputs) {
        std::string bytes;
        if (!readInput(input, [&](std::string_view chunk) {
                bytes.append(chunk);
                return true;
            })) {
            status = kDecodeFailure;
            continue;
        }
        const keyfinder::FindResult result = keyfinder::findEquations(
            codepage::fromUtf8(bytes), arguments.separator, engines, options);
        if (result.engineError) {
            printError(decoder::engineUnavailableMessage(*result.engineError));
            return kDecodeNoEngine;
        }
        const std::string lines = findKeyLines(result.candidates);
        if (std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size() ||
            std::fflush(stdout) != 0) {
            printError(std::string(kDecodeProgram) +
                ": writing the output failed: " + std::strerror(errno));
            return kDecodeFailure;
        }
        if (const std::string note = findKeyNote(input, result.candidates); !note.empty())
            printError(note);
    }
    return status;
}

} // namespace cli
