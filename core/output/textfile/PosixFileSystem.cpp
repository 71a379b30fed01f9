// The POSIX text-file component. Appends are single locked writes so that concurrent savers never
// interleave inside a record, and nothing is reported written before it is on the disk.
#include "core/output/textfile/PosixFileSystem.h"

#include "base/codepage/Utf8.h"

#include "core/output/textfile/Encoding.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile {

namespace {

int lockFile(int fd, int operation)
{
    while (flock(fd, operation) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

std::string parentFolder(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new name is durable only once its folder is flushed too.
Errno syncFolderOf(const std::string& path)
{
    int fd = open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    Errno error = 0;
    if (fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

class PosixTextStream : public TextStream {
public:
    explicit PosixTextStream(int fd) : m_fd(fd) {}
    ~PosixTextStream() override
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    Errno WriteLine(std::u16string_view text) override
    {
        std::string record = toWindows1252(text);
        record += "\r\n";
        if (Errno error = lockFile(m_fd, LOCK_EX))
            return error;
        struct stat before {};
        bool regular = fstat(m_fd, &before) == 0 && S_ISREG(before.st_mode);

        Errno error = 0;
        size_t done = 0;
        while (done < record.size()) {
            ssize_t n = write(m_fd, record.data() + done, record.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            done += size_t(n);
        }
        // Devices and pipes cannot be flushed; only regular files are.
        if (error == 0 && regular && fsync(m_fd) != 0)
            error = errno;
        // A half record would corrupt the file for every later line: take it back out.
        if (error != 0 && regular && done > 0) {
            if (ftruncate(m_fd, before.st_size) == 0)
                fsync(m_fd);
        }
        lockFile(m_fd, LOCK_UN);
        return error;
    }

    Errno Close() override
    {
        int fd = m_fd;
        m_fd = -1;
        // Never retried: on Linux the descriptor is gone even when close reports EINTR.
        return close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

} // namespace

bool PosixFileSystem::fileexists(std::u16string_view path)
{
    struct stat st {};
    return stat(codepage::toUtf8(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Errno PosixFileSystem::CreateTextFile(std::u16string_view path)
{
    std::string name = codepage::toUtf8(path);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    if (close(fd) != 0)
        return errno;
    return syncFolderOf(name);
}

OpenedStream PosixFileSystem::OpenTextFile(std::u16string_view path, IOMode mode, bool create)
{
    int flags = O_WRONLY | O_CLOEXEC;
    if (mode == IOMode::ForAppending)
        flags |= O_APPEND;
    if (create)
        flags |= O_CREAT;
    int fd = open(codepage::toUtf8(path).c_str(), flags, 0666);
    if (fd < 0)
        return {nullptr, errno};
    return {std::make_unique<PosixTextStream>(fd), 0};
}

Errno PosixFileSystem::DeleteEmptyFile(std::u16string_view path)
{
    std::string name = codepage::toUtf8(path);
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    // Under the appenders' lock, so that a record another program is writing is never removed.
    Errno error = lockFile(fd, LOCK_EX);
    struct stat opened {
    }, named{};
    if (error == 0 && (fstat(fd, &opened) != 0 || stat(name.c_str(), &named) != 0))
        error = errno;
    if (error == 0 && S_ISREG(opened.st_mode) && opened.st_size == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino && unlink(name.c_str()) != 0)
        error = errno;
    close(fd);
    return error;
}

} // namespace textfile
