// The language's named constants (vbCrLf, vbTextCompare, vbRed ...).
#pragma once

#include "base/engine/Value.h"

#include <string_view>

namespace script {

// The constant's value, or nullptr when the name is none; letter case does not matter.
const Value* findConstant(std::u16string_view name);

} // namespace script
