// tessolin-decode --rewrite: every input written back whole with its code expressions as literals,
// to standard output or, with --in-place, to the file itself through a new file and a rename.
#include "front/tools/RewriteRun.h"

#include "base/codepage/Utf8.h"
#include "core/output/textfile/SignalHold.h"
#include "core/rewrite/Rewrite.h"
#include "front/tools/ControlEscape.h"
#include "front/tools/DecodeReport.h"
#include "front/tools/InputJobs.h"
#include "front/tools/JsonLines.h"
#include "front/tools/OrderedJobs.h"
#include "front/tools/WriteAll.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

constexpr size_t kShownCharacters = 40;

void printError(const std::string& text) { standardStreams().err(text + '\n'); }

std::string displayName(const std::string& input)
{
    return input == "-" ? "standard input" : input;
}

// The whole of an open file; the errno of a failed read otherwise.
int readAll(int fd, std::string& out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        out.append(buffer, size_t(got));
    }
}

// The first characters of an expression, on one line.
std::string shown(std::string_view text)
{
    std::u16string characters = codepage::fromUtf8(text);
    const bool cut = characters.size() > kShownCharacters;
    characters.resize(std::min(characters.size(), kShownCharacters));
    return escapeControls(characters) + (cut ? "..." : "");
}

// Writes `bytes` to `path` whole or not at all: a new file beside it, its mode, then a rename.
// An empty answer, or what failed.
std::string replaceFile(const std::string& path, const struct stat& status, std::string_view bytes)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + (folder.back() == '/' ? "" : "/") + "." + base + ".XXXXXX";
    textfile::SignalHold hold; // no signal leaves the new file behind
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return std::string("cannot create a file beside it: ") + std::strerror(errno);
    int error = writeAll(fd, bytes);
    if (error == 0 && ::fchmod(fd, status.st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && ::fchown(fd, status.st_uid, status.st_gid) != 0 && errno != EPERM)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return std::strerror(error);
    }
    return {};
}

class Run {
public:
    explicit Run(const DecodeArguments& arguments) : m_arguments(arguments) {}

    InputVerdict input(const std::string& input)
    {
        InputVerdict verdict;
        if (!one(input, verdict))
            verdict.status = kDecodeFailure;
        return verdict;
    }

private:
    // False when the input failed or had nothing to replace (with -r, only when it failed).
    bool one(const std::string& input, InputVerdict& verdict)
    {
        const std::string name = displayName(input);
        std::string path = input;
        struct stat status {};
        if (m_arguments.inPlace) {
            // A symbolic link is followed: its target is the file rewritten.
            char resolved[PATH_MAX];
            if (::realpath(input.c_str(), resolved) == nullptr)
                return failed(name + ": " + std::strerror(errno));
            path = resolved;
            if (::stat(path.c_str(), &status) != 0)
                return failed(name + ": " + std::strerror(errno));
            if (!S_ISREG(status.st_mode))
                return failed(name + ": not a regular file; left untouched");
            if (status.st_nlink > 1)
                return failed(name + ": has " + std::to_string(status.st_nlink) +
                    " hard links, which a rewrite in place would split; left untouched");
        }
        std::string bytes;
        const bool standardInput = input == "-";
        const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return failed(name + ": " + std::strerror(errno));
        const int readError = readAll(fd, bytes);
        if (!standardInput)
            ::close(fd);
        if (readError != 0)
            return failed(name + ": " + std::strerror(readError));

        rewrite::Host host =
            standardInput ? rewrite::Host::Unknown : rewrite::hostFromFileName(input);
        if (!m_arguments.language.empty())
            host = *rewrite::hostFromName(m_arguments.language);
        const rewrite::Rewritten rewritten =
            rewrite::rewriteScript(bytes, host, m_arguments.report || m_arguments.json);
        // The JSON objects take the place of the report: on standard error, unless the
        // rewritten text does not go to standard output.
        if (m_arguments.json) {
            std::string objects;
            for (const rewrite::Replacement& r : rewritten.replaced)
                objects += replacementJson(inputName(input), r);
            if (m_arguments.inPlace)
                standardStreams().out(objects);
            else
                standardStreams().err(objects);
        } else if (m_arguments.report) {
            standardStreams().err(rewriteReport(name, rewritten.replaced));
        }
        verdict.found = rewritten.count > 0;
        // With -r, said once for the whole walk.
        const bool quiet = !verdict.found && m_arguments.recursive;
        if (m_arguments.inPlace) {
            if (quiet)
                return true;
            if (rewritten.count == 0)
                return failed(name + ": nothing to replace; left untouched");
            const std::string failure = replaceFile(path, status, rewritten.text);
            if (!failure.empty())
                return failed(name + ": " + failure + "; left untouched");
            return true;
        }
        if (const int error = standardStreams().out(rewritten.text))
            return failed(std::string("writing the output failed: ") + std::strerror(error));
        if (rewritten.count == 0 && !quiet)
            return failed(name + ": nothing to replace");
        return true;
    }

    bool failed(const std::string& text)
    {
        printError(std::string(kDecodeProgram) + ": " + text);
        return false;
    }

    const DecodeArguments& m_arguments;
};

} // namespace

std::string rewriteReport(
    const std::string& name, const std::vector<rewrite::Replacement>& replaced)
{
    std::string out;
    for (const rewrite::Replacement& r : replaced)
        out += name + ":" + std::to_string(r.line) + ":" + std::to_string(r.column) + ": " +
            shown(r.original) + " -> " + r.literal + "\n";
    out += name + ": " + std::to_string(replaced.size()) +
        (replaced.size() == 1 ? " expression replaced\n" : " expressions replaced\n");
    return out;
}

int runRewrite(const DecodeArguments& arguments)
{
    return eachInput(arguments, [&]() -> InputWorker {
        auto run = std::make_shared<Run>(arguments);
        return [run](const std::string& input) { return run->input(input); };
    });
}

} // namespace cli
