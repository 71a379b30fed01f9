// tessolin-decode --rewrite: every input written back whole with its code expressions as literals.
#pragma once

#include "front/tools/DecodeArguments.h"

#include <string>
#include <vector>

namespace rewrite {
struct Replacement;
}

namespace cli {

int runRewrite(const DecodeArguments& arguments);

// The --report lines of one input: one per replaced expression, then the count.
std::string rewriteReport(
    const std::string& name, const std::vector<rewrite::Replacement>& replaced);

} // namespace cli
