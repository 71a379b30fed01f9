// tessolin-decode's work: every input decoded in turn to standard output or appended to a file.
#include "front/tools/DecodeRun.h"

#include "base/codepage/Utf8.h"
#include "base/engine/ScriptEngine.h"
#include "core/decoder/DecimalSeparator.h"
#include "core/decoder/Decode.h"
#include "core/decoder/Decoder.h"
#include "core/decoder/StreamDecoder.h"
#include "core/output/LogData.h"
#include "core/output/textfile/PosixFileSystem.h"
#include "front/tools/ArrayKey.h"
#include "front/tools/DecodeOutput.h"
#include "front/tools/DecodeReport.h"
#include "front/tools/ExtractRecords.h"
#include "front/tools/InputJobs.h"
#include "front/tools/JsonLines.h"
#include "front/tools/OrderedJobs.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

constexpr size_t kChunk = DecodeOutput::kChunk;
constexpr size_t kMapWindow = size_t(1) << 20;
constexpr size_t kShownSkipped = 5;

void printError(std::string_view text) { standardStreams().err(std::string(text) + '\n'); }

void printError(std::u16string_view text) { printError(codepage::toUtf8(text)); }

// Hands the input to `take` a chunk at a time until `take` answers false or the input ends;
// returns 0 or the errno of a failed read. A regular file is mapped a window at a time, which
// spares copying it through a buffer; whatever follows the size it had at the start is read.
template <class Take>
int readInput(int fd, Take&& take)
{
    struct stat status {};
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && start >= 0 && page > 0 &&
        start % page == 0) {
        for (off_t at = start; at < status.st_size;) {
            const size_t length = size_t(std::min<off_t>(off_t(kMapWindow), status.st_size - at));
            void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, at);
            if (mapped == MAP_FAILED)
                break; // read() takes over from here
            const char* bytes = static_cast<const char*>(mapped);
            bool more = true;
            for (size_t done = 0; more && done < length; done += kChunk)
                more = take(std::string_view(bytes + done, std::min(kChunk, length - done)));
            ::munmap(mapped, length);
            at += off_t(length);
            if (!more)
                return 0;
            if (::lseek(fd, at, SEEK_SET) < 0)
                return errno;
        }
    }
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kChunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0 || !take(std::string_view(buffer.get(), size_t(got))))
            return 0;
    }
}

// A mapped input that shrinks under us faults on the pages it lost.
void inputShrank(int)
{
    static const char kMessage[] = "tessolin-decode: an input became shorter while it was read\n";
    (void)!::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::_exit(kDecodeFailure);
}

enum class InputResult { Done, Failed, Stopped, NoEngine };

class Run {
public:
    explicit Run(const DecodeArguments& arguments) :
        m_arguments(arguments), m_decimalSeparator(decoder::userDecimalSeparator()),
        m_engines(script::defaultEngineFactory(script::EngineSettings{m_decimalSeparator})),
        m_output(STDOUT_FILENO, arguments.utf8 || arguments.unicode)
    {
    }

    // One input and what follows from it for the run.
    InputVerdict input(const std::string& input)
    {
        InputVerdict verdict;
        switch (one(input, verdict)) {
        case InputResult::Done: break;
        case InputResult::Failed: verdict.status = kDecodeFailure; break;
        case InputResult::Stopped:
            m_output.flush();
            printError(decoder::missingTokenMessage());
            return {kDecodeMissingToken, true};
        case InputResult::NoEngine: m_output.flush(); return {kDecodeNoEngine, true};
        }
        if (!m_output.flush())
            return {outputFailed(), true};
        return verdict;
    }

private:
    int outputFailed()
    {
        printError(std::string(kDecodeProgram) +
            ": writing the output failed: " + std::strerror(m_output.error()));
        return kDecodeFailure;
    }

    InputResult one(const std::string& input, InputVerdict& verdict)
    {
        if (m_arguments.extract)
            return extractFrom(input, verdict);
        std::unique_ptr<decoder::Decoder> click = clickFor();
        if (!click)
            return InputResult::NoEngine;
        decoder::StreamOptions options;
        options.keepSkipped = m_arguments.report ? kShownSkipped : 0;
        options.slowElements = [&](const decoder::SlowElements& slow) {
            printError(slowElementsNote(input, slow.each));
        };
        decoder::StreamDecoder stream(*click, m_arguments.separator, options);

        const bool toFile = m_arguments.append.has_value();
        // The whole record when appending or writing its JSON object, else one chunk's characters.
        const bool whole = toFile || m_arguments.json;
        std::u16string text;
        bool named = !m_arguments.withFilename;
        const bool read = readFrom(input, [&](std::string_view bytes) {
            stream.feedUtf8(bytes, text);
            if (!whole) {
                if (!named) {
                    m_output.putBytes(inputName(input) + '\t');
                    named = true;
                }
                if (!m_output.put(text))
                    return false;
                text.clear();
            }
            return !stream.stopped();
        });
        if (!read)
            return InputResult::Failed;
        if (m_output.error() != 0)
            return InputResult::Failed;
        stream.finish(text);
        if (m_arguments.report)
            printError(decodeReport(input, stream.summary(), range()));
        if (stream.stopped())
            return InputResult::Stopped;
        if (m_arguments.json)
            m_output.putBytes(inputJson(inputName(input), m_arguments.equation, stream.summary(),
                text, m_arguments.unicode));
        if (!toFile) {
            if (m_arguments.json)
                return InputResult::Done;
            if (!named)
                m_output.putBytes(inputName(input) + '\t');
            m_output.put(text);
            return InputResult::Done;
        }
        return appendRecord(inputName(input), text);
    }

    // One save of the text: the record of an input, or all the records of its arrays.
    InputResult appendRecord(const std::string& what, std::u16string_view text)
    {
        const std::u16string path = codepage::fromUtf8(*m_arguments.append);
        if (!standardStreams().awaitTurn())
            return InputResult::Failed;
        if (auto failure = output::LogData(m_files, path, text)) {
            printError(std::string(kDecodeProgram) + ": " + what + ": " +
                output::describeFailure(*failure, path));
            return InputResult::Failed;
        }
        return InputResult::Done;
    }

    // One engine per input, as the window makes one per click; null once the failure is printed.
    std::unique_ptr<decoder::Decoder> clickFor()
    {
        auto click = decoder::Decoder::create(m_arguments.equation, m_engines, m_decimalSeparator);
        if (!click) {
            printError(decoder::engineUnavailableMessage(click.error()));
            return nullptr;
        }
        click.value()->setCodeRange(range());
        return std::move(click).value();
    }

    // Hands the input's bytes (standard input for "-") to `take` as they are read; false once a
    // failure to open or read it is printed.
    template <class Take>
    bool readFrom(const std::string& input, Take&& take)
    {
        const bool standardInput = input == "-";
        // Standard input read twice is read in turn, as one job would read it.
        if (standardInput && !standardStreams().awaitTurn())
            return false;
        const int fd = standardInput ? STDIN_FILENO : ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            printError(std::string(kDecodeProgram) + ": " + input + ": " + std::strerror(errno));
            return false;
        }
        StandardStreams& streams = standardStreams();
        const int readError = readInput(fd, [&](std::string_view bytes) {
            streams.read(bytes.size());
            return take(bytes);
        });
        if (!standardInput)
            ::close(fd);
        if (readError != 0) {
            printError(std::string(kDecodeProgram) + ": " + inputName(input) + ": " +
                std::strerror(readError));
            return false;
        }
        return true;
    }

    decoder::CodeRange range() const
    {
        return m_arguments.unicode ? decoder::CodeRange::Unicode : decoder::CodeRange::Windows1252;
    }

    // The whole input read as script text, each code array in it one record.
    InputResult extractFrom(const std::string& input, InputVerdict& verdict)
    {
        std::unique_ptr<decoder::Decoder> click = clickFor();
        if (!click)
            return InputResult::NoEngine;
        decoder::StreamOptions options;
        options.keepSkipped = m_arguments.report ? kShownSkipped : 0;
        // Each array is decoded and written as soon as it is found, so that only the window of
        // the recogniser is held, however long the input.
        extract::ArrayStream stream;
        std::vector<extract::CodeArray> arrays;
        size_t count = 0;
        std::u16string all; // appended as one save: the file gets all the records or none
        InputResult result = InputResult::Done;
        const auto deliver = [&]() {
            for (extract::CodeArray& array : arrays) {
                std::optional<ExtractedRecord> record =
                    extractRecord(*click, std::move(array), options);
                if (!record)
                    result = InputResult::Stopped;
                else if (!deliverRecord(input, *record, ++count, all))
                    result = InputResult::Failed;
                if (result != InputResult::Done)
                    return false;
            }
            arrays.clear(); // its room is kept for the next arrays
            return true;
        };
        TextOnly textOnly(m_arguments.textOnly);
        const bool read = readFrom(input, [&](std::string_view bytes) {
            if (!textOnly.text(bytes))
                return false;
            stream.feed(bytes, arrays);
            return !textOnly.decided() || deliver(); // nothing of a binary input is written
        });
        if (!read)
            return InputResult::Failed;
        if (textOnly.binary()) {
            verdict.found = false;
            return InputResult::Done;
        }
        if (result != InputResult::Done)
            return result;
        stream.finish(arrays);
        if (!deliver())
            return result;
        if (count == 0) {
            verdict.found = false;
            if (m_arguments.recursive)
                return InputResult::Done; // said once for the whole walk
            printError(std::string(kDecodeProgram) + ": " + inputName(input) +
                ": no character-code array found");
            return InputResult::Failed;
        }
        if (!m_arguments.append)
            return InputResult::Done;
        return appendRecord(inputName(input) + " (" + std::to_string(count) +
                (count == 1 ? " record)" : " records)"),
            all);
    }

    // The `number`th array of the input: its report and its record, written or added to `all`;
    // false when writing failed.
    bool deliverRecord(
        const std::string& input, ExtractedRecord& record, size_t number, std::u16string& all)
    {
        std::optional<keyfinder::Candidate> key;
        if (m_arguments.findKey &&
            (key = keyForArray(record.array.codes, m_engines, m_decimalSeparator)))
            record.text = keyedText(*key);
        if (m_arguments.report)
            printError(decodeReport(inputName(input) + ", array " + std::to_string(number) +
                    " at line " + std::to_string(record.line),
                record.summary, range(), true));
        if (m_arguments.json)
            m_output.putBytes(arrayJson(inputName(input), record.array,
                key ? decoder::StreamSummary{} : record.summary, record.text,
                key ? key->equation.text() : m_arguments.equation, m_arguments.unicode,
                key ? &key->score : nullptr));
        if (m_arguments.json && !m_arguments.append)
            return true;
        if (!m_arguments.append) {
            if (m_arguments.withFilename)
                m_output.putBytes(inputName(input) + '\t');
            record.text += u"\r\n";
            return m_output.put(record.text);
        }
        if (number != 1)
            all += u"\r\n";
        all += record.text;
        return true;
    }

    const DecodeArguments& m_arguments;
    char16_t m_decimalSeparator;
    script::EngineFactory m_engines;
    textfile::PosixFileSystem m_files;
    DecodeOutput m_output;
};

} // namespace

int runDecode(const DecodeArguments& arguments)
{
    std::signal(SIGBUS, inputShrank);
    return eachInput(arguments, [&]() -> InputWorker {
        auto run = std::make_shared<Run>(arguments);
        return [run](const std::string& input) { return run->input(input); };
    });
}

} // namespace cli
