// How a tool ends before doing its work: what it prints (help, version, a usage error) and its
// exit status.
#pragma once

#include <string>
#include <string_view>

namespace cli {

struct ToolExit {
    int status = 0;
    std::string out; // for standard output
    std::string err; // for standard error
};

// "PROGRAM: TEXT" and the hint to ask for --help, with the given status.
ToolExit usageError(std::string_view program, std::string_view text, int status);

// Prints what the exit carries and answers its status, or `outputFailed` when standard output
// could not take the text.
int finish(const ToolExit& exit, int outputFailed);

} // namespace cli
