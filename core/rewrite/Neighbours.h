// What stands just before and just after a chain of calls, and how tightly it binds compared
// with the chain's joiner: the rule that says whether merging the chain keeps its value.
#pragma once

#include "core/rewrite/Rewrite.h"

#include <cstddef>
#include <string_view>

namespace rewrite {

// Joiner: the joiner itself, binary; Same: another operator as tight as the joiner.
enum class Bind : uint8_t { Looser, Joiner, Same, Tighter };

// The joiner `joiner` (& + . || or, for the PowerShell idiom, -join) only ever concatenates.
bool onlyConcatenates(Language language, std::string_view joiner);

// The token that ends just before `at`, looked at no further back than `floor`.
Bind bindBefore(
    std::string_view text, size_t floor, size_t at, Language language, std::string_view joiner);

// The token that starts at or after `at`, looked at no further than `ceiling`.
Bind bindAfter(
    std::string_view text, size_t at, size_t ceiling, Language language, std::string_view joiner);

} // namespace rewrite
