// Error values of the dialog component: a raised error is handed back, never thrown.
#pragma once

#include "base/common/ErrorValue.h"

#include <cstdint>

namespace dialogs {

// Keep the numbers as the script language numbers them.
enum ErrorNumber : int32_t {
    InvalidProcedureCall = 5,
    Overflow = 6,
    CommonDialogBase = 0x348A,
    UserCancelled = 0x4E21,
};

using common::Error;
using common::Result;

} // namespace dialogs
