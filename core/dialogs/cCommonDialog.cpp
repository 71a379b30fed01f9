// The save and open paths of the dialog object.
#include "core/dialogs/cCommonDialog.h"

#include "core/dialogs/ProgramName.h"

namespace dialogs {

cCommonDialog::cCommonDialog(std::shared_ptr<SaveFilePlatform> platform) :
    m_platform(std::move(platform))
{
    Class_Initialize();
}

cCommonDialog::~cCommonDialog() { Class_Terminate(); }

void cCommonDialog::Class_Initialize() { m_FilterIndex = 1; }

void cCommonDialog::Class_Terminate() { m_worker.reset(); }

bool cCommonDialog::TestFlag(int32_t value, int32_t mask) { return (value & mask) == mask; }

std::optional<Error> cCommonDialog::ShowSave()
{
    m_IsFileDialog = true;
    bool overWritePrompt = TestFlag(m_flags, OFN_OVERWRITEPROMPT);
    GCommonDialog& worker = fileDialogWorker();
    return raiseUnlessChosen(worker.VBGetSaveFileName2(m_Filename, m_FileTitle, overWritePrompt,
        m_Filter, m_FilterIndex, m_InitDir, m_DialogTitle, m_DefaultExt, m_hwnd, m_flags,
        m_HookDialog, m_hInstance, m_TemplateName, this));
}

std::optional<Error> cCommonDialog::ShowOpen()
{
    m_IsFileDialog = true;
    bool fileMustExist = TestFlag(m_flags, OFN_FILEMUSTEXIST);
    bool readOnly = TestFlag(m_flags, OFN_READONLY);
    bool hideReadOnly = TestFlag(m_flags, OFN_HIDEREADONLY);
    GCommonDialog& worker = fileDialogWorker();
    return raiseUnlessChosen(worker.VBGetOpenFileName2(m_Filename, m_FileTitle, fileMustExist,
        readOnly, hideReadOnly, m_Filter, m_FilterIndex, m_InitDir, m_DialogTitle, m_DefaultExt,
        m_hwnd, m_flags, m_HookDialog, m_hInstance, m_TemplateName, this));
}

// Both file dialogs: the template bit cleared without a module (the property keeps the change),
// and the worker created on first use.
GCommonDialog& cCommonDialog::fileDialogWorker()
{
    if (TestFlag(m_flags, OFN_ENABLETEMPLATE) && m_hInstance < 1)
        m_flags &= ~int32_t(OFN_ENABLETEMPLATE);
    if (!m_worker)
        m_worker = std::make_unique<GCommonDialog>(m_platform);
    return *m_worker;
}

std::optional<Error> cCommonDialog::raiseUnlessChosen(const Result<bool>& chosen) const
{
    if (!chosen)
        return chosen.error();
    if (!chosen.value())
        return RaiseDialogError();
    return std::nullopt;
}

std::optional<Error> cCommonDialog::RaiseDialogError() const
{
    if (m_worker->APIReturn() != 0)
        return Error{
            m_worker->ExtendedError() | CommonDialogBase, programName() + u".cCommonDialog", u""};
    if (m_CancelError)
        return Error{UserCancelled, programName() + u".cCommonDialog", u"User selected cancel."};
    return std::nullopt;
}

} // namespace dialogs
