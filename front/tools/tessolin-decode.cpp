// tessolin-decode: the window's Decode for files and pipes, streamed in bounded memory.
#include "base/codepage/Utf8.h"
#include "base/codepage/Windows1252.h"
#include "base/engine/ScriptEngine.h"
#include "core/decoder/Decode.h"
#include "core/decoder/Decoder.h"
#include "core/decoder/StreamDecoder.h"
#include "core/output/LogData.h"
#include "core/output/textfile/Encoding.h"
#include "core/output/textfile/PosixFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;
constexpr int kMissingToken = 3;
constexpr int kNoEngine = 4;

constexpr size_t kChunk = size_t(1) << 18;
constexpr size_t kMapWindow = size_t(1) << 20;
constexpr size_t kShownSkipped = 5;

constexpr const char* kProgram = "tessolin-decode";

constexpr const char kHelp[] =
    R"(Usage: tessolin-decode -s SEPARATOR [-e EQUATION] [OPTION]... [FILE]...
Decode character-code arrays such as 72,105 into text, as Tessolin's Decode does.

  -s, --separator TEXT  the text between the codes (required); \n, \r, \t and \\
                        stand for a line feed, a carriage return, a tab and a
                        backslash
  -e, --equation TEXT   an expression in which %CHARCODE% stands for each code,
                        e.g. "%CHARCODE% Xor 7" (default: %CHARCODE%, the codes
                        themselves)
      --utf8            write the text to standard output as UTF-8 instead of
                        one Windows-1252 byte per code
      --append FILE     instead of writing to standard output, append one
                        record per input to FILE as Save Output does: the text
                        in Windows-1252 and CR LF, created when missing; each
                        record is built in memory and appended at once
      --report          tell on standard error, per input, how many elements
                        were seen and skipped, and why the first few were
  -h, --help            show this help

With no FILE, or when FILE is -, read standard input. Inputs and arguments are
UTF-8. An input in which the separator does not occur decodes to nothing.

Exit status: 0 done; 1 an input or the output failed; 2 wrong usage or no
separator; 3 the equation lacks %CHARCODE%; 4 the script engine is unavailable.
)";

struct Arguments {
    std::u16string separator;
    std::u16string equation = std::u16string(decoder::kToken);
    std::vector<std::string> inputs;
    std::optional<std::string> append;
    bool utf8 = false;
    bool report = false;
};

void printError(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

void printError(std::u16string_view text) { printError(codepage::toUtf8(text)); }

void usageError(const std::string& text)
{
    printError(std::string(kProgram) + ": " + text);
    printError(std::string("Try '") + kProgram + " --help' for more information.");
}

std::optional<std::u16string> unescapeSeparator(std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case u'n': out.push_back(u'\n'); break;
        case u'r': out.push_back(u'\r'); break;
        case u't': out.push_back(u'\t'); break;
        case u'\\': out.push_back(u'\\'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

// The user's decimal separator, read without changing the process's locale (the engine parses
// numbers itself and must not see a changed C locale).
char16_t localeDecimalSeparator()
{
    char16_t separator = u'.';
    locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
    if (numeric == locale_t(0))
        return separator;
    const std::u16string point = codepage::fromUtf8(nl_langinfo_l(RADIXCHAR, numeric));
    if (point.size() == 1)
        separator = point.front();
    freelocale(numeric);
    return separator;
}

// One byte per character; every decoded character has its byte, so nothing becomes '?' here.
// ASCII, by far the most common, is narrowed sixteen characters at a time where SSE2 is there.
char toWindows1252(char16_t c)
{
    return c < 0x80 ? char(c) : char(codepage::unicodeToWindows1252(c).value_or('?'));
}

void toWindows1252(std::u16string_view text, char* out)
{
    const size_t n = text.size();
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const auto* units = reinterpret_cast<const __m128i*>(text.data() + i);
        // Saturation keeps every unit from 0x80 on at 0x80 or above, which the mask then sees.
        const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(units), _mm_loadu_si128(units + 1));
        if (_mm_movemask_epi8(bytes) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
            continue;
        }
        for (size_t k = i; k < i + 16; ++k)
            out[k] = toWindows1252(text[k]);
    }
#endif
    for (; i < n; ++i)
        out[i] = toWindows1252(text[i]);
}

// Gathers output and hands it to the system in large writes.
class Output {
public:
    Output(int fd, bool utf8) : m_fd(fd), m_utf8(utf8) { m_bytes.reserve(kChunk + kChunk / 4); }

    // False once a write failed; the error is in error().
    bool put(std::u16string_view text)
    {
        if (m_utf8) {
            m_bytes += codepage::toUtf8(text);
        } else {
            const size_t old = m_bytes.size();
            m_bytes.resize(old + text.size());
            toWindows1252(text, m_bytes.data() + old);
        }
        return m_bytes.size() < kChunk || flush();
    }

    bool flush()
    {
        size_t done = 0;
        while (done < m_bytes.size() && m_error == 0) {
            const ssize_t written = ::write(m_fd, m_bytes.data() + done, m_bytes.size() - done);
            if (written < 0) {
                if (errno != EINTR)
                    m_error = errno;
                continue;
            }
            done += size_t(written);
        }
        m_bytes.clear();
        return m_error == 0;
    }

    int error() const { return m_error; }

private:
    int m_fd;
    bool m_utf8;
    int m_error = 0;
    std::string m_bytes;
};

std::string displayName(const std::string& input)
{
    return input == "-" ? std::string("(standard input)") : input;
}

// An element's start made readable on a terminal: controls and quotes escaped.
std::string shown(const decoder::SkippedElement& skipped)
{
    std::u16string text = u"\"";
    for (char16_t c : skipped.start) {
        switch (c) {
        case u'\n': text += u"\\n"; break;
        case u'\r': text += u"\\r"; break;
        case u'\t': text += u"\\t"; break;
        case u'"': text += u"\\\""; break;
        case u'\\': text += u"\\\\"; break;
        default:
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
                for (const char* h = hex; *h; ++h)
                    text.push_back(char16_t(*h));
            } else {
                text.push_back(c);
            }
        }
    }
    text += u"\"";
    if (skipped.length > skipped.start.size())
        text += u"...";
    return codepage::toUtf8(text);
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

void printReport(const std::string& input, const decoder::StreamSummary& summary)
{
    std::string text = displayName(input) + ": ";
    if (!summary.separatorFound) {
        text += "separator not found, nothing decoded";
        printError(text);
        return;
    }
    text += std::to_string(summary.elements) + " elements, " + std::to_string(summary.characters) +
        " characters, " + std::to_string(summary.skipped) + " skipped, " +
        std::to_string(summary.empty) + " empty";
    for (const decoder::SkippedElement& skipped : summary.firstSkipped)
        text += "\n  element " + std::to_string(skipped.index) + " " + shown(skipped) + ": " +
            reason(skipped);
    if (summary.skipped > summary.firstSkipped.size())
        text += "\n  ...";
    printError(text);
}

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
    ::_exit(kFailure);
}

enum class InputResult { Done, Failed, Stopped, NoEngine };

class Run {
public:
    Run(const Arguments& arguments) :
        m_arguments(arguments), m_decimalSeparator(localeDecimalSeparator()),
        m_engines(script::defaultEngineFactory(script::EngineSettings{m_decimalSeparator})),
        m_output(STDOUT_FILENO, arguments.utf8)
    {
    }

    int all()
    {
        std::vector<std::string> inputs = m_arguments.inputs;
        if (inputs.empty())
            inputs.push_back("-");
        int status = 0;
        for (const std::string& input : inputs) {
            switch (one(input)) {
            case InputResult::Done: break;
            case InputResult::Failed: status = kFailure; break;
            case InputResult::Stopped:
                m_output.flush();
                printError(decoder::missingTokenMessage());
                return kMissingToken;
            case InputResult::NoEngine: m_output.flush(); return kNoEngine;
            }
            if (m_output.error() != 0)
                return outputFailed();
        }
        if (!m_output.flush())
            return outputFailed();
        return status;
    }

private:
    int outputFailed()
    {
        printError(std::string(kProgram) +
            ": writing the output failed: " + std::strerror(m_output.error()));
        return kFailure;
    }

    InputResult one(const std::string& input)
    {
        // One engine per input, as the window makes one per click.
        auto click = decoder::Decoder::create(m_arguments.equation, m_engines, m_decimalSeparator);
        if (!click) {
            printError(decoder::engineUnavailableMessage(click.error()));
            return InputResult::NoEngine;
        }
        const bool standardInput = input == "-";
        const int fd = standardInput ? STDIN_FILENO : ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            printError(std::string(kProgram) + ": " + input + ": " + std::strerror(errno));
            return InputResult::Failed;
        }
        decoder::StreamOptions options;
        options.keepSkipped = m_arguments.report ? kShownSkipped : 0;
        decoder::StreamDecoder stream(*click.value(), m_arguments.separator, options);

        const bool toFile = m_arguments.append.has_value();
        std::u16string text; // the whole record when appending, else one chunk's characters
        const int readError = readInput(fd, [&](std::string_view bytes) {
            stream.feedUtf8(bytes, text);
            if (!toFile) {
                if (!m_output.put(text))
                    return false;
                text.clear();
            }
            return !stream.stopped();
        });
        if (!standardInput)
            ::close(fd);
        if (readError != 0) {
            printError(std::string(kProgram) + ": " + displayName(input) + ": " +
                std::strerror(readError));
            return InputResult::Failed;
        }
        if (m_output.error() != 0)
            return InputResult::Failed;
        stream.finish(text);
        if (m_arguments.report)
            printReport(input, stream.summary());
        if (stream.stopped())
            return InputResult::Stopped;
        if (!toFile) {
            m_output.put(text);
            return InputResult::Done;
        }
        const std::u16string path = codepage::fromUtf8(*m_arguments.append);
        if (auto failure = output::LogData(m_files, path, text)) {
            printError(std::string(kProgram) + ": " + output::describeFailure(*failure, path));
            return InputResult::Failed;
        }
        return InputResult::Done;
    }

    const Arguments& m_arguments;
    char16_t m_decimalSeparator;
    script::EngineFactory m_engines;
    textfile::PosixFileSystem m_files;
    Output m_output;
};

// The option getopt_long stopped at.
std::string offending(char** argv)
{
    if (optopt > 0 && optopt < 256)
        return std::string("-") + char(optopt);
    return argv[optind - 1];
}

enum LongOnly { kUtf8 = 256, kAppend, kReport };

// nullopt with the exit status when the program ends here.
std::optional<Arguments> parse(int argc, char** argv, int& status)
{
    static const option kOptions[] = {
        {"separator", required_argument, nullptr, 's'},
        {"equation", required_argument, nullptr, 'e'},
        {"utf8", no_argument, nullptr, kUtf8},
        {"append", required_argument, nullptr, kAppend},
        {"report", no_argument, nullptr, kReport},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    Arguments arguments;
    std::optional<std::string> separator;
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, ":s:e:h", kOptions, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 's': separator = optarg; break;
        case 'e': arguments.equation = codepage::fromUtf8(optarg); break;
        case kUtf8: arguments.utf8 = true; break;
        case kAppend: arguments.append = optarg; break;
        case kReport: arguments.report = true; break;
        case 'h':
            std::fputs(kHelp, stdout);
            status = std::fflush(stdout) == 0 ? 0 : kFailure;
            return std::nullopt;
        case ':':
            usageError("option '" + offending(argv) + "' needs a value");
            status = kUsage;
            return std::nullopt;
        default:
            usageError("unknown option '" + offending(argv) + "'");
            status = kUsage;
            return std::nullopt;
        }
    }
    for (int i = optind; i < argc; ++i)
        arguments.inputs.emplace_back(argv[i]);
    if (separator) {
        std::optional<std::u16string> unescaped = unescapeSeparator(codepage::fromUtf8(*separator));
        if (!unescaped) {
            usageError("the separator has a backslash that is not one of \\n, \\r, \\t, \\\\");
            status = kUsage;
            return std::nullopt;
        }
        arguments.separator = std::move(*unescaped);
    }
    if (arguments.separator.empty()) {
        printError(decoder::missingSeparatorMessage());
        status = kUsage;
        return std::nullopt;
    }
    if (arguments.append && arguments.append->empty()) {
        usageError("--append needs a file name");
        status = kUsage;
        return std::nullopt;
    }
    // The appender takes names as text: a name that is not UTF-8 would name another file.
    if (arguments.append &&
        codepage::toUtf8(codepage::fromUtf8(*arguments.append)) != *arguments.append) {
        usageError("--append needs a file name in UTF-8");
        status = kUsage;
        return std::nullopt;
    }
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    std::signal(SIGBUS, inputShrank);
    const std::optional<Arguments> arguments = parse(argc, argv, status);
    if (!arguments)
        return status;
    return Run(*arguments).all();
}
