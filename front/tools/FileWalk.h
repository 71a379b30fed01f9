// tessolin-decode -r: the files under the folders given, in path order.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cli {

struct WalkOptions {
    bool recursive = false;   // a folder given stands for the files under it
    bool followLinks = false; // a symbolic link met inside a folder is followed too
};

// The inputs as the run reads them. Without `recursive` they are kept as given; with it, a
// folder is replaced by the regular files under it, each folder's entries sorted by name byte by
// byte and each subfolder's files where its name sorts, and no inputs at all mean the current
// folder. A name given is used as given, a link too; inside a folder, links are skipped unless
// `followLinks` (a link back into a folder being walked is skipped even then), and so is every
// entry that is neither a regular file nor a folder. A folder that cannot be read is handed to
// `failed` with its errno, and the walk goes on.
std::vector<std::string> walkInputs(const std::vector<std::string>& inputs,
    const WalkOptions& options, const std::function<void(const std::string&, int)>& failed);

} // namespace cli
