// tessolin-eval: one expression per argument or per input line, one answer per line.
#include "front/tools/EvalAnswer.h"
#include "front/tools/EvalArguments.h"

#include <cstdio>
#include <variant>

int main(int argc, char** argv)
{
    auto parsed = cli::parseEvalArguments(std::vector<std::string>(argv + (argc > 0), argv + argc));
    if (const auto* exit = std::get_if<cli::ToolExit>(&parsed))
        return cli::finish(*exit, cli::kEvalFailure);
    return cli::runEval(std::get<cli::EvalArguments>(parsed), stdin, stdout);
}
