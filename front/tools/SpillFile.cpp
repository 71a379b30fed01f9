// Bytes that may outgrow memory: kept in memory up to a bound, past it in a temporary file.
#include "front/tools/SpillFile.h"

#include "front/tools/WriteAll.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace cli {

namespace {

constexpr size_t kPiece = size_t(1) << 20;

// A file with no name, so that nothing is left behind whatever ends the program.
int unnamedFile()
{
    const char* folder = std::getenv("TMPDIR");
    const std::string dir = folder && *folder ? folder : "/tmp";
#ifdef O_TMPFILE
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    std::string name = dir + "/tessolin-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.c_str());
    return named;
}

} // namespace

SpillFile::SpillFile(size_t inMemory) : m_inMemory(inMemory) {}

SpillFile::~SpillFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int SpillFile::add(std::string_view bytes)
{
    if (m_error != 0)
        return m_error;
    m_held += bytes;
    if (m_held.size() <= (m_fd >= 0 ? kPiece : m_inMemory))
        return 0;
    return spill();
}

int SpillFile::spill()
{
    if (m_fd < 0 && (m_fd = unnamedFile()) < 0) {
        m_error = errno;
        return m_error;
    }
    m_error = writeAll(m_fd, m_held);
    m_written += off_t(m_held.size());
    // What was held is let go: memory stays at one piece however large the bytes grow.
    std::string().swap(m_held);
    m_held.reserve(kPiece);
    return m_error;
}

int SpillFile::replay(const std::function<bool(std::string_view)>& take) const
{
    if (m_fd >= 0) {
        const std::unique_ptr<char[]> buffer(new char[kPiece]);
        for (off_t at = 0; at < m_written;) {
            const ssize_t got = ::pread(m_fd, buffer.get(), kPiece, at);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return errno;
            if (got == 0)
                return EIO; // the file lost bytes it was given
            if (!take(std::string_view(buffer.get(), size_t(got))))
                return 0;
            at += got;
        }
    }
    if (!m_held.empty())
        (void)take(m_held);
    return 0;
}

} // namespace cli
