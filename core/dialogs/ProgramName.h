// The running program's file name without folder and extension, as error sources name it.
#pragma once

#include <string>
#include <string_view>

namespace dialogs {

std::u16string programName();

// The last path component of an executable path, up to its last dot.
std::u16string programNameFromPath(std::string_view path);

} // namespace dialogs
