// An unlinked file in $TMPDIR (else /tmp) for data that would not fit in memory.
#include "base/common/TemporaryFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace common {

namespace {

int unnamedFile()
{
    const char* folder = std::getenv("TMPDIR");
    const std::string dir = folder && *folder ? folder : "/tmp";
#ifdef O_TMPFILE
    // Never named at all, where the file system allows it.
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

std::unique_ptr<TemporaryFile> TemporaryFile::create()
{
    const int fd = unnamedFile();
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<TemporaryFile>(new TemporaryFile(fd));
}

TemporaryFile::~TemporaryFile() { ::close(m_fd); }

int TemporaryFile::write(size_t offset, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        p += n;
        offset += size_t(n);
        size -= size_t(n);
    }
    return 0;
}

int TemporaryFile::read(size_t offset, void* data, size_t size) const
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        p += n;
        offset += size_t(n);
        size -= size_t(n);
    }
    return 0;
}

} // namespace common
