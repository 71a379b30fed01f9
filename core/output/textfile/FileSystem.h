// Our text-file component: the few file operations the appender makes, behind an interface so that
// failures can be injected.
#pragma once

#include <memory>
#include <string_view>

namespace textfile {

// 0, or the errno of the system call that failed.
using Errno = int;

class TextStream {
public:
    virtual ~TextStream() = default;

    // Appends the text in Windows-1252 ('?' for a character without a byte) and CR LF, as one
    // record under an exclusive lock, and flushes it to the disk. On failure the file is cut back
    // to where the record began.
    [[nodiscard]] virtual Errno WriteLine(std::u16string_view text) = 0;
    [[nodiscard]] virtual Errno Close() = 0;
};

enum class IOMode { ForAppending = 8 };

struct OpenedStream {
    std::unique_ptr<TextStream> stream; // null on failure
    Errno error = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // True when something that is not a folder exists under the name.
    virtual bool fileexists(std::u16string_view path) = 0;
    // Creates an empty file and makes its name durable. Never replaces a file: EEXIST when the
    // name is taken.
    [[nodiscard]] virtual Errno CreateTextFile(std::u16string_view path) = 0;
    [[nodiscard]] virtual OpenedStream OpenTextFile(
        std::u16string_view path, IOMode mode, bool create) = 0;
    // Removes the file only while it is still empty; a file with content is left alone.
    [[nodiscard]] virtual Errno DeleteEmptyFile(std::u16string_view path) = 0;
};

} // namespace textfile
