// tessolin-decode's work: every input decoded in turn to standard output or appended to a file.
#pragma once

#include "front/tools/DecodeArguments.h"

namespace cli {

// Decodes with the user's decimal separator, prints errors (and the reports asked for) on
// standard error, and answers the exit status.
int runDecode(const DecodeArguments& arguments);

} // namespace cli
