// The engine's error value: what a failed evaluation hands back instead of a result.
#pragma once

#include "base/common/ErrorValue.h"

namespace script {

using common::Error;
using common::Result;

} // namespace script
