// tessolin-decode --find-key: the ranked equations of every input, one line each.
#pragma once

#include "core/keyfinder/KeyFinder.h"
#include "front/tools/DecodeArguments.h"

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "score<TAB>equation<TAB>preview<TAB>separator\n" for each candidate, best first; the separator
// as -s takes it.
std::string findKeyLines(const std::vector<keyfinder::Candidate>& candidates);

// What standard error gets for an input: nothing when the best candidate reads as text.
std::string findKeyNote(std::string_view input, const keyfinder::FindResult& result);

int runFindKey(const DecodeArguments& arguments);

} // namespace cli
