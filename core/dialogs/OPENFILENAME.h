// The record handed to the platform's save and open dialogs, with its flag bits.
#pragma once

#include "core/dialogs/NullableText.h"

#include <cstdint>

namespace dialogs {

// Window, message, two parameters; the answer goes back to the dialog.
using HookProcedure = int32_t (*)(intptr_t hwnd, uint32_t message, int32_t wParam, int32_t lParam);

enum OpenFileFlag : int32_t {
    OFN_READONLY = 0x1, // open: the read-only box ticked (going in, and as the user left it)
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_ENABLEHOOK = 0x20,
    OFN_ENABLETEMPLATE = 0x40,
    OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,
    OFN_EXPLORER = 0x80000,
};

// Extended error codes the platform may report after a failed call.
enum CommonDialogError : int32_t {
    CDERR_DIALOGFAILURE = 0xFFFF, // no dialog could be shown at all
    FNERR_BUFFERTOOSMALL = 0x3003,
};

// Texts are carried in the component's own UTF-16 form: no code page stands between the dialog
// and the file system, so a path in any script comes back exactly as chosen.
struct OPENFILENAME {
    int32_t lStructSize = 0;
    int32_t hwndOwner = 0;
    int32_t hInstance = 0;
    NullableText lpstrFilter;
    NullableText lpstrCustomFilter;
    int32_t nMaxCustFilter = 0;
    int32_t nFilterIndex = 0;
    NullableText lpstrFile;
    int32_t nMaxFile = 0;
    NullableText lpstrFileTitle;
    int32_t nMaxFileTitle = 0;
    NullableText lpstrInitialDir;
    NullableText lpstrTitle;
    int32_t Flags = 0;
    int16_t nFileOffset = 0;
    int16_t nFileExtension = 0;
    NullableText lpstrDefExt;
    int32_t lCustData = 0;
    HookProcedure lpfnHook = nullptr;
    int32_t lpTemplateName = 0;
};

// The size of the record in its 32-bit ANSI form, which lStructSize announces.
inline constexpr int32_t kOpenFileNameSize = 76;

} // namespace dialogs
