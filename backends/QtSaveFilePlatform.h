// The save and open dialogs of the platform, over Qt's own file dialog.
#pragma once

#include "core/dialogs/SaveFilePlatform.h"

#include <QFileDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace platform {

class QtSaveFilePlatform : public dialogs::SaveFilePlatform {
public:
    // The number a caller puts in hwnd to make the dialog modal to this widget.
    int32_t ownerHandle(QWidget* owner);

    // Without an owner the dialog leaves every other window usable: their events are handled
    // while this call waits.
    int32_t GetSaveFileNameA(dialogs::OPENFILENAME& record) override;
    int32_t GetOpenFileNameA(dialogs::OPENFILENAME& record) override;
    int32_t CommDlgExtendedError() override { return m_extendedError; }

private:
    int32_t runDialog(dialogs::OPENFILENAME& record, QFileDialog::AcceptMode mode);

    QHash<int32_t, QPointer<QWidget>> m_owners;
    int32_t m_nextHandle = 1;
    int32_t m_extendedError = 0;
};

} // namespace platform
