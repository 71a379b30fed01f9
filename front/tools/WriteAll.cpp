// Every byte written to a descriptor, through short writes and interruptions.
#include "front/tools/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace cli {

int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(size_t(written));
    }
    return 0;
}

} // namespace cli
