// The module-wide slot naming the worker whose dialog is being hooked, and its hook procedure.
#pragma once

#include <cstdint>

namespace dialogs {

class GCommonDialog;

namespace mDialogHook {

// Not owning: set only while a hooked call runs.
extern GCommonDialog* HookTarget;

int32_t FileDialogHookProc(intptr_t hwnd, uint32_t message, int32_t wParam, int32_t lParam);

} // namespace mDialogHook
} // namespace dialogs
