// tessolin-eval's command line: --help, --version and -- are options, every other argument is an
// expression.
#pragma once

#include "front/tools/ToolExit.h"

#include <string>
#include <variant>
#include <vector>

namespace cli {

inline constexpr const char kEvalProgram[] = "tessolin-eval";

// The exit statuses, as the help text tells them.
enum EvalStatus {
    kEvalDone = 0,
    kEvalFailure = 1,
    kEvalNoEngine = 2,
};

struct EvalArguments {
    std::vector<std::string> expressions; // empty: one expression per line of standard input
};

// `args` without the program's name. A ToolExit for --help and --version.
std::variant<EvalArguments, ToolExit> parseEvalArguments(const std::vector<std::string>& args);

std::string evalHelp();

} // namespace cli
