// tessolin-decode's inputs, each handed over in chunks as it is read, and its one way of printing
// an error.
#include "front/tools/DecodeInput.h"

#include "base/codepage/Utf8.h"
#include "front/tools/DecodeArguments.h"
#include "front/tools/DecodeOutput.h"
#include "front/tools/DecodeReport.h"
#include "front/tools/OrderedJobs.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr size_t kChunk = DecodeOutput::kChunk;
constexpr size_t kMapWindow = size_t(1) << 20;

// A mapped input that shrinks under us faults on the pages it lost.
void inputShrank(int)
{
    static const char kMessage[] = "tessolin-decode: an input became shorter while it was read\n";
    (void)!::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::_exit(kDecodeFailure);
}

// Returns 0 or the errno of a failed read. Whatever follows the size a regular file had at the
// start is read too.
int readChunks(int fd, const std::function<bool(std::string_view)>& take)
{
    struct stat status {};
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && start >= 0 && page > 0 &&
        start % page == 0) {
        static const bool handled = [] {
            std::signal(SIGBUS, inputShrank);
            return true;
        }();
        (void)handled;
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

} // namespace

void printError(std::string_view text) { standardStreams().err(std::string(text) + '\n'); }

void printError(std::u16string_view text) { printError(codepage::toUtf8(text)); }

bool readInput(const std::string& input, const std::function<bool(std::string_view)>& take)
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
    const int readError = readChunks(fd, [&](std::string_view bytes) {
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

} // namespace cli
