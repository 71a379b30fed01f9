// How a tool ends before doing its work: what it prints and its exit status.
#include "front/tools/ToolExit.h"

#include <cstdio>

namespace cli {

ToolExit usageError(std::string_view program, std::string_view text, int status)
{
    std::string err(program);
    err += ": ";
    err += text;
    err += "\nTry '";
    err += program;
    err += " --help' for more information.\n";
    return {status, {}, std::move(err)};
}

int finish(const ToolExit& exit, int outputFailed)
{
    if (!exit.err.empty())
        std::fwrite(exit.err.data(), 1, exit.err.size(), stderr);
    if (exit.out.empty())
        return exit.status;
    std::fwrite(exit.out.data(), 1, exit.out.size(), stdout);
    return std::fflush(stdout) == 0 ? exit.status : outputFailed;
}

} // namespace cli
