// The text-file component over POSIX calls; file names go to the system in UTF-8.
#pragma once

#include "core/output/textfile/FileSystem.h"

namespace textfile {

class PosixFileSystem : public FileSystem {
public:
    bool fileexists(std::u16string_view path) override;
    Errno CreateTextFile(std::u16string_view path) override;
    OpenedStream OpenTextFile(std::u16string_view path, IOMode mode, bool create) override;
    Errno DeleteEmptyFile(std::u16string_view path) override;
};

} // namespace textfile
