// tessolin-decode: the window's Decode for files and pipes, streamed in bounded memory.
#include "front/tools/DecodeArguments.h"
#include "front/tools/DecodeRun.h"
#include "front/tools/FindKeyRun.h"
#include "front/tools/RewriteRun.h"

#include <variant>

// Parses the command line once and hands it to a single run, whose return value becomes the exit
// status; a rewrite takes precedence over the other modes.
int main(int argc, char** argv)
{
    auto parsed =
        cli::parseDecodeArguments(std::vector<std::string>(argv + (argc > 0), argv + argc));
    if (const auto* exit = std::get_if<cli::ToolExit>(&parsed))
        return cli::finish(*exit, cli::kDecodeFailure);
    const auto& arguments = std::get<cli::DecodeArguments>(parsed);
    if (arguments.rewrite)
        return cli::runRewrite(arguments);
    // A key search combined with extraction goes to runDecode, not runFindKey.
    return arguments.findKey && !arguments.extract ? cli::runFindKey(arguments)
                                                   : cli::runDecode(arguments);
}
