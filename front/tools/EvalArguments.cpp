// tessolin-eval's command line: --help, --version and -- are options, every other argument is an
// expression.
#include "front/tools/EvalArguments.h"

#include "front/tools/OptionTable.h"
#include "front/tools/Version.h"

#include <array>

namespace cli {

namespace {

const std::array kOptions = {
    OptionRow{"help", 0, "", "show this help"},
    OptionRow{"version", 0, "", "show the program's name and version"},
};

constexpr const char kUsage[] =
    "Usage: tessolin-eval [--] [EXPRESSION]...\n"
    "Evaluate VBScript expressions as Tessolin evaluates its equations, and print one\n"
    "line per expression: its TypeName, a tab and its value, or Error, a tab, the\n"
    "error number, a tab and its description.\n\n";

constexpr const char kAfterOptions[] =
    "      --                every argument after it is an expression\n\n"
    "Every other argument is an expression, even one that starts with a dash (-5).\n"
    "With no EXPRESSION, read one expression per line from standard input. In a\n"
    "value or a description, a backslash is written \\\\, a line feed \\n, a carriage\n"
    "return \\r, a tab \\t and any other control character \\xNN, so that every\n"
    "answer is one line.\n\n"
    "Exit status: 0 done; 1 reading the input or writing the output failed; 2 the\n"
    "script engine is unavailable.\n";

} // namespace

std::string evalHelp() { return kUsage + optionHelp(kOptions) + kAfterOptions; }

std::variant<EvalArguments, ToolExit> parseEvalArguments(const std::vector<std::string>& args)
{
    EvalArguments arguments;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--help") {
            return ToolExit{kEvalDone, evalHelp(), {}};
        } else if (options && arg == "--version") {
            return ToolExit{kEvalDone, std::string(kEvalProgram) + " " + kVersion + "\n", {}};
        } else {
            arguments.expressions.push_back(arg);
        }
    }
    return arguments;
}

} // namespace cli
