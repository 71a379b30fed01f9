// Bytes that may outgrow memory: kept in memory up to a bound, past it in a temporary file.
#pragma once

#include "base/common/TemporaryFile.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace cli {

class SpillFile {
public:
    // `inMemory` bytes are kept before the file is made.
    explicit SpillFile(size_t inMemory);
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // 0, or the errno of making or writing the file; once failed, every later call answers it.
    int add(std::string_view bytes);
    // Every byte added, in order, a piece at a time, until `take` answers false; 0 or the errno
    // of a read.
    int replay(const std::function<bool(std::string_view)>& take) const;
    bool spilled() const { return m_file != nullptr; }

private:
    int spill();

    size_t m_inMemory;
    std::string m_held; // all the bytes before the file is made, its tail after
    std::unique_ptr<common::TemporaryFile> m_file;
    size_t m_written = 0;
    int m_error = 0;
};

} // namespace cli
