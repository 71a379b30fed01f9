// Our text-file component: the few file operations the appender makes, behind an interface so that
// failures can be injected.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

namespace textfile {

// 0, or the errno of the system call that failed.
using Errno = int;

// How long a save waits for another program to let go of the file's lock.
inline constexpr std::chrono::seconds kLockWait{5};

// What a name leads to. Only regular files are ever written.
enum class FileKind { Regular, Folder, NamedPipe, Socket, CharacterDevice, BlockDevice, Other };

// One file as the system tells files apart, whatever names it has.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

enum class WriteOutcome {
    Written,
    Failed,       // error says why; the file was cut back to where the record began
    LockTimedOut, // another program held the lock past the wait limit; nothing was written
    NameMoved,    // the name no longer leads to the file this stream holds; nothing was written
};

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Written;
    Errno error = 0;
    // Not 0 when a failed record could not be cut back out: part of it may remain.
    Errno cutBackError = 0;
};

class TextStream {
public:
    virtual ~TextStream() = default;

    // Appends the bytes as one record under an exclusive lock, and flushes it to the disk. The
    // record is there in full or not at all: a failed or short write is cut back, and termination
    // signals wait for the end.
    [[nodiscard]] virtual WriteResult WriteRecord(std::string_view record) = 0;
    // The text in Windows-1252 ('?' for a character without a byte) and CR LF, as one record.
    [[nodiscard]] WriteResult WriteLine(std::u16string_view text);
    [[nodiscard]] virtual Errno Close() = 0;
};

enum class IOMode { ForAppending = 8 };

struct OpenedStream {
    std::unique_ptr<TextStream> stream; // null on failure
    Errno error = 0;
    FileKind kind = FileKind::Regular; // when error is 0 and there is no stream: what was refused
};

struct CreatedFile {
    Errno error = 0;
    // Also true when a later step, such as flushing the new name, failed: then the file exists.
    bool made = false;
    FileId id{};
};

enum class Removal {
    Removed,
    KeptWritten, // it has content: another save wrote to it
    NotOurs,     // the name no longer leads to the file that was created
    Failed,      // error says why
    LockTimedOut,
};

struct RemovalResult {
    Removal outcome = Removal::Removed;
    Errno error = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // True when something that is not a folder exists under the name.
    virtual bool fileexists(std::u16string_view path) = 0;
    // Creates an empty file and makes its name durable. Never replaces a file: EEXIST when the
    // name is taken.
    [[nodiscard]] virtual CreatedFile CreateTextFile(std::u16string_view path) = 0;
    // Never blocks, and refuses (with its kind) anything that is not a regular file.
    [[nodiscard]] virtual OpenedStream OpenTextFile(
        std::u16string_view path, IOMode mode, bool create) = 0;
    // Removes the file that CreateTextFile made, under the appenders' lock and only while it is
    // still empty and still under that name.
    [[nodiscard]] virtual RemovalResult DeleteEmptyFile(
        std::u16string_view path, FileId created) = 0;
};

} // namespace textfile
