// The POSIX text-file component. Appends are locked writes so that concurrent savers never
// interleave inside a record, and nothing is reported written before it is on the disk.
#include "core/output/textfile/PosixFileSystem.h"

#include "base/codepage/Utf8.h"

#include "core/output/textfile/Encoding.h"
#include "core/output/textfile/SignalHold.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace textfile {

namespace {

using Pause = PosixFileSystem::Pause;
using Options = PosixFileSystem::Options;

void pauseAt(const Options& options, Pause point)
{
    if (options.pause)
        options.pause(point);
}

FileId idOf(const struct stat& st) { return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}; }

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::NamedPipe;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    return FileKind::Other;
}

// 0, ETIMEDOUT when another holder kept the lock past the wait, or the errno of flock. Polled, so
// that a stuck holder costs a bounded wait; often, so that a free moment between another
// program's records is not missed.
Errno lockWithin(int fd, const Options& options)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + options.lockWait;
    auto nap = milliseconds(1);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno;
        pauseAt(options, Pause::LockBusy);
        const auto now = steady_clock::now();
        if (now >= deadline)
            return ETIMEDOUT;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(nap, deadline - now));
        nap = std::min(nap * 2, milliseconds(4));
    }
}

void unlock(int fd)
{
    while (flock(fd, LOCK_UN) != 0 && errno == EINTR) {}
}

Errno writeAll(const Options& options, int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t n = options.calls.write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        bytes += n;
        size -= size_t(n);
    }
    return 0;
}

Errno cutBack(const Options& options, int fd, off_t size)
{
    while (options.calls.ftruncate(fd, size) != 0) {
        if (errno != EINTR)
            return errno;
    }
    (void)options.calls.fsync(fd);
    return 0;
}

std::string parentFolder(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new name, or a removed one, is durable only once its folder is flushed too.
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
    PosixTextStream(int fd, std::string path, Options options) :
        m_fd(fd), m_path(std::move(path)), m_options(std::move(options))
    {
    }
    ~PosixTextStream() override
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    WriteResult WriteRecord(std::string_view record) override
    {
        if (Errno error = lockWithin(m_fd, m_options))
            return {error == ETIMEDOUT ? WriteOutcome::LockTimedOut : WriteOutcome::Failed, error};
        WriteResult result = writeLocked(record);
        unlock(m_fd);
        return result;
    }

    Errno Close() override
    {
        int fd = m_fd;
        m_fd = -1;
        // Never retried: on Linux the descriptor is gone even when close reports EINTR.
        return close(fd) == 0 ? 0 : errno;
    }

private:
    WriteResult writeLocked(std::string_view record)
    {
        struct stat held {
        }, named{};
        if (fstat(m_fd, &held) != 0)
            return {WriteOutcome::Failed, errno};
        // The file may have been removed or replaced between the open and the lock; a record
        // written now could go to a file that no name leads to.
        if (stat(m_path.c_str(), &named) != 0) {
            if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
                return {WriteOutcome::NameMoved};
            return {WriteOutcome::Failed, errno};
        }
        if (idOf(named) != idOf(held))
            return {WriteOutcome::NameMoved};

        Errno error = 0;
        {
            SignalHold hold;
            size_t first = m_options.pause ? record.size() / 2 : record.size();
            error = writeAll(m_options, m_fd, record.data(), first);
            if (error == 0 && first < record.size()) {
                pauseAt(m_options, Pause::MidRecord);
                error = writeAll(m_options, m_fd, record.data() + first, record.size() - first);
            }
            // A half record would corrupt the file for every later line: take it back out.
            if (error != 0)
                return {WriteOutcome::Failed, error, cutBack(m_options, m_fd, held.st_size)};
        }
        // Outside the hold: a signal now finds the whole record in the file.
        if (m_options.calls.fsync(m_fd) != 0) {
            error = errno;
            return {WriteOutcome::Failed, error, cutBack(m_options, m_fd, held.st_size)};
        }
        return {};
    }

    int m_fd;
    std::string m_path;
    Options m_options;
};

} // namespace

bool PosixFileSystem::fileexists(std::u16string_view path)
{
    struct stat st {};
    return stat(codepage::toUtf8(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

CreatedFile PosixFileSystem::CreateTextFile(std::u16string_view path)
{
    std::string name = codepage::toUtf8(path);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    CreatedFile created;
    if (fd < 0) {
        created.error = errno;
        return created;
    }
    created.made = true;
    struct stat st {};
    if (fstat(fd, &st) == 0)
        created.id = idOf(st);
    else
        created.error = errno;
    if (close(fd) != 0 && created.error == 0)
        created.error = errno;
    if (created.error == 0)
        created.error = syncFolderOf(name);
    pauseAt(m_options, Pause::Created);
    return created;
}

OpenedStream PosixFileSystem::OpenTextFile(std::u16string_view path, IOMode mode, bool create)
{
    std::string name = codepage::toUtf8(path);
    // Looked at before opening: opening a pipe or a device can block, or do things of its own.
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) {
        if (!(create && errno == ENOENT))
            return {nullptr, errno};
    } else if (!S_ISREG(st.st_mode)) {
        return {nullptr, 0, kindOf(st.st_mode)};
    }

    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (mode == IOMode::ForAppending)
        flags |= O_APPEND;
    if (create)
        flags |= O_CREAT;
    int fd = open(name.c_str(), flags, 0666);
    if (fd < 0)
        return {nullptr, errno};
    // Something else may have taken the name since the look.
    if (fstat(fd, &st) != 0) {
        Errno error = errno;
        close(fd);
        return {nullptr, error};
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return {nullptr, 0, kindOf(st.st_mode)};
    }
    if (int status = fcntl(fd, F_GETFL); status != -1)
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return {std::make_unique<PosixTextStream>(fd, std::move(name), m_options), 0};
}

RemovalResult PosixFileSystem::DeleteEmptyFile(std::u16string_view path, FileId created)
{
    std::string name = codepage::toUtf8(path);
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP)
            return {Removal::NotOurs};
        return {Removal::Failed, errno};
    }
    auto result = [&]() -> RemovalResult {
        struct stat opened {
        }, named{};
        if (fstat(fd, &opened) != 0)
            return {Removal::Failed, errno};
        if (idOf(opened) != created)
            return {Removal::NotOurs};
        // Under the appenders' lock, so that a record another program is writing is never
        // removed; one that has opened the file and waits for the lock finds the name gone.
        if (Errno error = lockWithin(fd, m_options))
            return {error == ETIMEDOUT ? Removal::LockTimedOut : Removal::Failed, error};
        pauseAt(m_options, Pause::LockedForRemoval);
        if (fstat(fd, &opened) != 0)
            return {Removal::Failed, errno};
        if (stat(name.c_str(), &named) != 0 || idOf(named) != created)
            return {Removal::NotOurs};
        if (opened.st_size != 0)
            return {Removal::KeptWritten};
        if (unlink(name.c_str()) != 0)
            return {Removal::Failed, errno};
        (void)syncFolderOf(name);
        return {Removal::Removed};
    }();
    close(fd); // lets go of the lock
    return result;
}

} // namespace textfile
