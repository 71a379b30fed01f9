// tessolin-eval's answers: one line per expression, its type and value or its error.
#pragma once

#include "base/engine/ScriptEngine.h"
#include "front/tools/EvalArguments.h"

#include <cstdio>
#include <string>

namespace cli {

// "TypeName\tvalue\n" or "Error\tnumber\tdescription\n", the value's and the description's
// controls escaped.
std::string answerLine(const script::EvalOutcome& outcome);

// Evaluates the arguments' expressions, or each line of `input` (a CR before the LF dropped),
// in one engine, printing the answers to `output`; answers the exit status, a failure to read
// the input or to write an answer included (told on standard error).
int runEval(const EvalArguments& arguments, std::FILE* input, std::FILE* output);

} // namespace cli
