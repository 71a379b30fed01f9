// Every byte written to a descriptor, through short writes and interruptions.
#pragma once

#include <string_view>

namespace cli {

// 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes);

} // namespace cli
