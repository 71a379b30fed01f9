// The text-file component over POSIX calls; file names go to the system in UTF-8.
#pragma once

#include "core/output/textfile/FileSystem.h"

#include <chrono>
#include <functional>
#include <unistd.h>

namespace textfile {

class PosixFileSystem : public FileSystem {
public:
    // Points where a test can stop a save, in the saving thread.
    enum class Pause {
        Created,          // the file was created, before it is opened
        LockBusy,         // each time the lock was found taken, before waiting on
        MidRecord,        // half of the record written (the write is split in two then)
        LockedForRemoval, // holding the lock on a created file, before looking at its size
    };
    // The calls that write a record, replaceable so that tests can make them fail.
    struct Calls {
        std::function<ssize_t(int, const void*, size_t)> write = ::write;
        std::function<int(int)> fsync = ::fsync;
        std::function<int(int, off_t)> ftruncate = ::ftruncate;
    };
    struct Options {
        std::chrono::milliseconds lockWait = kLockWait;
        std::function<void(Pause)> pause;
        Calls calls;
    };

    PosixFileSystem() = default;
    explicit PosixFileSystem(Options options) : m_options(std::move(options)) {}

    bool fileexists(std::u16string_view path) override;
    CreatedFile CreateTextFile(std::u16string_view path) override;
    OpenedStream OpenTextFile(std::u16string_view path, IOMode mode, bool create) override;
    RemovalResult DeleteEmptyFile(std::u16string_view path, FileId created) override;

private:
    Options m_options;
};

} // namespace textfile
