// tessolin-decode --find-key: each input read whole, searched, and its candidates printed.
#include "front/tools/FindKeyRun.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/DecimalSeparator.h"
#include "core/decoder/Decode.h"
#include "core/keyfinder/KeyFinder.h"
#include "front/tools/DecodeReport.h"
#include "front/tools/InputJobs.h"
#include "front/tools/JsonLines.h"
#include "front/tools/OrderedJobs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

namespace {

// The whole input, or the errno of the failed open or read.
int readAll(const std::string& input, std::string& bytes)
{
    const bool standardInput = input == "-";
    // Standard input read twice is read in turn, as one job would read it.
    if (standardInput && !standardStreams().awaitTurn())
        return ECANCELED;
    const int fd = standardInput ? STDIN_FILENO : ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    if (!standardInput)
        ::close(fd);
    return error;
}

void printError(const std::string& text) { standardStreams().err(text + '\n'); }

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
            keyfinder::previewOf(c) + '\t' +
            codepage::toUtf8(keyfinder::separatorOption(c.separator)) + '\n';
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
    const char16_t decimalSeparator = decoder::userDecimalSeparator();
    const script::EngineFactory engines =
        script::defaultEngineFactory(script::EngineSettings{decimalSeparator});
    keyfinder::FindOptions options;
    options.count = arguments.candidates;
    options.decimalSeparator = decimalSeparator;
    return eachInput(arguments, [&]() -> InputWorker {
        return [&](const std::string& input) -> InputVerdict {
            std::string bytes;
            if (const int error = readAll(input, bytes)) {
                printError(
                    std::string(kDecodeProgram) + ": " + input + ": " + std::strerror(error));
                return {kDecodeFailure};
            }
            const keyfinder::FindResult result = keyfinder::findEquations(
                codepage::fromUtf8(bytes), arguments.separator, engines, options);
            if (result.engineError) {
                printError(
                    codepage::toUtf8(decoder::engineUnavailableMessage(*result.engineError)));
                return {kDecodeNoEngine, true};
            }
            if (const int error = standardStreams().out(
                    findKeyOutput(arguments, inputName(input), result.candidates))) {
                printError(std::string(kDecodeProgram) +
                    ": writing the output failed: " + std::strerror(error));
                return {kDecodeFailure, true};
            }
            if (const std::string note = findKeyNote(input, result.candidates); !note.empty())
                printError(note);
            return {};
        };
    });
}

} // namespace cli
