// Finds a built-in function of any family by its name.
#pragma once

#include "base/engine/builtins/Builtins.h"

#include <string_view>

namespace script {

// The built-in of that name in any letter case, or nullptr.
const Builtin* findBuiltin(std::u16string_view name);

} // namespace script
