// tessolin-decode's inputs, each handed over in chunks as it is read, and its one way of printing
// an error.
#include "front/tools/DecodeInput.h"

#include "base/codepage/Utf8.h"
#include "front/tools/DecodeArguments.h"
#include "front/tools/DecodeOutput.h"
#include "front/tools/DecodeReport.h"
#include "front/tools/OrderedJobs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace cli {

namespace {

constexpr size_t kChunk = DecodeOutput::kChunk;

// Returns 0 or the errno of a failed read. Each worker reads into one buffer of its own for all
// its inputs: mapping each file, or a fresh buffer per file, takes the process's address-space
// lock (and its page faults) on every file, and with many jobs the workers queue on it.
int readChunks(int fd, const std::function<bool(std::string_view)>& take)
{
    thread_local const std::unique_ptr<char[]> buffer(new char[kChunk]);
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
