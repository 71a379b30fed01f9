// An unlinked file in $TMPDIR (else /tmp) for data that would not fit in memory: nothing is left
// behind however the process ends.
#pragma once

#include <cstddef>
#include <memory>

namespace common {

class TemporaryFile {
public:
    // Null when none can be made, errno then saying why.
    static std::unique_ptr<TemporaryFile> create();
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return m_fd; }
    // All `size` bytes at `offset`: 0, or the errno that stopped it.
    int write(size_t offset, const void* data, size_t size);
    // All `size` bytes from `offset`: 0, or the errno that stopped it (EIO where the file ends
    // first).
    int read(size_t offset, void* data, size_t size) const;

private:
    explicit TemporaryFile(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace common
