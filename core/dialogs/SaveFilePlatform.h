// What the dialog component needs from the platform: the save and open dialog calls and their
// failure code.
#pragma once

#include "core/dialogs/OPENFILENAME.h"

#include <cstdint>

namespace dialogs {

// The answers of both dialog calls.
enum SaveFileResult : int32_t {
    SaveFileCancelled = 0,
    SaveFileChosen = 1,
    SaveFileFailed = 2, // any value but 0 and 1 is a failure; CommDlgExtendedError says which
};

class SaveFilePlatform {
public:
    virtual ~SaveFilePlatform() = default;

    // Shows the save dialog and returns when it is closed. On SaveFileChosen, lpstrFile holds the
    // full path and lpstrFileTitle the name, each ended by a NUL within nMaxFile / nMaxFileTitle,
    // and Flags and nFilterIndex are as the dialog ended.
    virtual int32_t GetSaveFileNameA(OPENFILENAME& record) = 0;
    // The same for the open dialog, which answers with the same values. With OFN_FILEMUSTEXIST
    // only an existing file can be chosen; Flags keeps OFN_READONLY as the user left the box.
    virtual int32_t GetOpenFileNameA(OPENFILENAME& record) = 0;
    virtual int32_t CommDlgExtendedError() = 0;
};

} // namespace dialogs
