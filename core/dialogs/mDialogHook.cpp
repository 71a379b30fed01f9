// The hook slot and the file-dialog hook procedure.
#include "core/dialogs/mDialogHook.h"

#include "core/dialogs/GCommonDialog.h"

namespace dialogs::mDialogHook {

GCommonDialog* HookTarget = nullptr;

int32_t FileDialogHookProc(intptr_t hwnd, uint32_t message, int32_t wParam, int32_t lParam)
{
    if (!HookTarget)
        return 0;
    return HookTarget->DialogHook(hwnd, message, wParam, lParam);
}

} // namespace dialogs::mDialogHook
