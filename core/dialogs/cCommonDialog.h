// The dialog object callers use: plain stored properties, ShowSave and ShowOpen.
#pragma once

#include "core/dialogs/Error.h"
#include "core/dialogs/GCommonDialog.h"
#include "core/dialogs/NullableText.h"
#include "core/dialogs/SaveFilePlatform.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace dialogs {

class cCommonDialog {
public:
    explicit cCommonDialog(std::shared_ptr<SaveFilePlatform> platform);
    ~cCommonDialog();
    cCommonDialog(const cCommonDialog&) = delete;
    cCommonDialog& operator=(const cCommonDialog&) = delete;

    bool CancelError() const { return m_CancelError; }
    void setCancelError(bool value) { m_CancelError = value; }
    const NullableText& Filter() const { return m_Filter; }
    void setFilter(NullableText value) { m_Filter = std::move(value); }
    int32_t FilterIndex() const { return m_FilterIndex; }
    void setFilterIndex(int32_t value) { m_FilterIndex = value; }
    const NullableText& Filename() const { return m_Filename; }
    void setFilename(NullableText value) { m_Filename = std::move(value); }
    int32_t flags() const { return m_flags; }
    void setFlags(int32_t value) { m_flags = value; }
    const NullableText& DialogTitle() const { return m_DialogTitle; }
    void setDialogTitle(NullableText value) { m_DialogTitle = std::move(value); }
    const NullableText& DefaultExt() const { return m_DefaultExt; }
    void setDefaultExt(NullableText value) { m_DefaultExt = std::move(value); }
    int32_t hwnd() const { return m_hwnd; }
    void setHwnd(int32_t value) { m_hwnd = value; }
    const NullableText& InitDir() const { return m_InitDir; }
    void setInitDir(NullableText value) { m_InitDir = std::move(value); }
    const NullableText& FileTitle() const { return m_FileTitle; }
    void setFileTitle(NullableText value) { m_FileTitle = std::move(value); }
    bool HookDialog() const { return m_HookDialog; }
    void setHookDialog(bool value) { m_HookDialog = value; }
    int32_t hInstance() const { return m_hInstance; }
    void setHInstance(int32_t value) { m_hInstance = value; }
    int32_t TemplateName() const { return m_TemplateName; }
    void setTemplateName(int32_t value) { m_TemplateName = value; }

    // Returns when the user has closed the dialog; the outcome is left in the properties.
    std::optional<Error> ShowSave();
    // The open dialog, the same way. flags reads OFN_FILEMUSTEXIST, OFN_READONLY,
    // OFN_HIDEREADONLY and OFN_ENABLETEMPLATE; afterwards it holds the platform's Flags, with
    // OFN_READONLY as the user left the read-only box.
    std::optional<Error> ShowOpen();

private:
    void Class_Initialize();
    void Class_Terminate();
    static bool TestFlag(int32_t value, int32_t mask);
    std::optional<Error> RaiseDialogError() const;
    GCommonDialog& fileDialogWorker();
    std::optional<Error> raiseUnlessChosen(const Result<bool>& chosen) const;

    std::shared_ptr<SaveFilePlatform> m_platform;

    bool m_CancelError = false;
    NullableText m_Filter;
    int32_t m_FilterIndex = 0;
    NullableText m_Filename;
    int32_t m_flags = 0;
    NullableText m_DialogTitle;
    NullableText m_DefaultExt;
    int32_t m_hwnd = 0;
    NullableText m_InitDir;
    NullableText m_FileTitle;
    bool m_HookDialog = false;
    std::unique_ptr<GCommonDialog> m_worker;
    bool m_IsFileDialog = false;
    int32_t m_hInstance = 0;
    int32_t m_TemplateName = 0;
};

} // namespace dialogs
