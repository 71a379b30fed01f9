// Finds the running program's name from the link the kernel keeps to its executable.
#include "core/dialogs/ProgramName.h"

#include "base/codepage/Utf8.h"

#include <limits.h>
#include <unistd.h>

namespace dialogs {

std::u16string programNameFromPath(std::string_view path)
{
    std::string_view name = path.substr(path.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return codepage::fromUtf8(name);
}

std::u16string programName()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0)
        return u"tessolin";
    return programNameFromPath(std::string_view(path, size_t(length)));
}

} // namespace dialogs
