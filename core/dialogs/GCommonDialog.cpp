// The save and open paths of the dialog worker: one record logic for both.
#include "core/dialogs/GCommonDialog.h"

#include "core/dialogs/ProgramName.h"
#include "core/dialogs/mDialogHook.h"

namespace dialogs {

namespace {

constexpr int32_t kFileBufferSize = 260;
// The filter walk counts with a signed 16-bit counter.
constexpr size_t kFilterLimit = 32767;

Error runtimeError(int32_t number, const char16_t* description)
{
    return Error{number, programName() + u".GCommonDialog", description};
}

} // namespace

GCommonDialog::GCommonDialog(std::shared_ptr<SaveFilePlatform> platform) :
    m_platform(std::move(platform))
{
    Class_Initialize();
}

Result<bool> GCommonDialog::VBGetSaveFileName2(NullableText& Filename, NullableText& FileTitle,
    bool& OverWritePrompt, NullableText& Filter, int32_t& FilterIndex, NullableText& InitDir,
    NullableText& DlgTitle, NullableText& DefaultExt, int32_t& Owner, int32_t& flags, bool& Hook,
    int32_t& hInstance, int32_t& TemplateName, cCommonDialog* EventSink)
{
    const int32_t recordFlags = (OverWritePrompt ? OFN_OVERWRITEPROMPT : 0) | OFN_HIDEREADONLY;
    return runFileDialog(&SaveFilePlatform::GetSaveFileNameA, recordFlags, Filename, FileTitle,
        Filter, FilterIndex, InitDir, DlgTitle, DefaultExt, Owner, flags, Hook, hInstance,
        TemplateName, EventSink);
}

Result<bool> GCommonDialog::VBGetOpenFileName2(NullableText& Filename, NullableText& FileTitle,
    bool& FileMustExist, bool& ReadOnly, bool& HideReadOnly, NullableText& Filter,
    int32_t& FilterIndex, NullableText& InitDir, NullableText& DlgTitle, NullableText& DefaultExt,
    int32_t& Owner, int32_t& flags, bool& Hook, int32_t& hInstance, int32_t& TemplateName,
    cCommonDialog* EventSink)
{
    const int32_t recordFlags = (FileMustExist ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : 0) |
        (ReadOnly ? OFN_READONLY : 0) | (HideReadOnly ? OFN_HIDEREADONLY : 0);
    return runFileDialog(&SaveFilePlatform::GetOpenFileNameA, recordFlags, Filename, FileTitle,
        Filter, FilterIndex, InitDir, DlgTitle, DefaultExt, Owner, flags, Hook, hInstance,
        TemplateName, EventSink);
}

Result<bool> GCommonDialog::runFileDialog(DialogCall call, int32_t recordFlags,
    NullableText& Filename, NullableText& FileTitle, NullableText& Filter, int32_t& FilterIndex,
    NullableText& InitDir, NullableText& DlgTitle, NullableText& DefaultExt, int32_t& Owner,
    int32_t& flags, bool& Hook, int32_t& hInstance, int32_t& TemplateName, cCommonDialog* EventSink)
{
    m_apiReturn = 0;
    OPENFILENAME ofn;
    m_extendedError = 0;

    // However the call ends, no hook target or sink outlives it.
    struct ReleaseHook {
        GCommonDialog& worker;
        ~ReleaseHook()
        {
            worker.m_eventSink = nullptr;
            mDialogHook::HookTarget = nullptr;
        }
    } releaseHook{*this};

    ofn.Flags = recordFlags;
    ofn.lStructSize = kOpenFileNameSize;
    if (Owner != -1)
        ofn.hwndOwner = Owner;
    ofn.lpstrInitialDir = InitDir;
    ofn.lpstrDefExt = DefaultExt;
    ofn.lpstrTitle = DlgTitle;

    if (Hook) {
        mDialogHook::HookTarget = this;
        ofn.lpfnHook = &mDialogHook::FileDialogHookProc;
        ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
        m_eventSink = EventSink;
    }

    if ((flags & OFN_ENABLETEMPLATE) && hInstance > 0) {
        ofn.hInstance = hInstance;
        ofn.Flags |= OFN_ENABLETEMPLATE;
        ofn.lpTemplateName = TemplateName;
    }

    Result<std::u16string> filterList = convertFilter(Filter);
    if (!filterList)
        return filterList.error();
    ofn.lpstrFilter = std::move(filterList).value();
    ofn.nFilterIndex = FilterIndex;

    Result<std::u16string> fileBuf = fileBuffer(Filename);
    if (!fileBuf)
        return fileBuf.error();
    ofn.lpstrFile = std::move(fileBuf).value();
    ofn.nMaxFile = kFileBufferSize;

    Result<std::u16string> titleBuf = fileBuffer(FileTitle);
    if (!titleBuf)
        return titleBuf.error();
    ofn.lpstrFileTitle = std::move(titleBuf).value();
    ofn.nMaxFileTitle = kFileBufferSize;

    m_apiReturn = m_platform ? ((*m_platform).*call)(ofn) : int32_t(SaveFileFailed);

    m_eventSink = nullptr;
    mDialogHook::HookTarget = nullptr;

    if (m_apiReturn == SaveFileChosen) {
        Filename = TrimAtFirstNul(textOrEmpty(ofn.lpstrFile));
        FileTitle = TrimAtFirstNul(textOrEmpty(ofn.lpstrFileTitle));
        flags = ofn.Flags;
        FilterIndex = ofn.nFilterIndex;
        Filter = GetFilterEntry(textOrEmpty(ofn.lpstrFilter), ofn.nFilterIndex);
        return true;
    }
    if (m_apiReturn != SaveFileCancelled)
        m_extendedError = m_platform ? m_platform->CommDlgExtendedError() : CDERR_DIALOGFAILURE;
    Filename = std::u16string();
    FileTitle = std::u16string();
    flags = 0;
    FilterIndex = 0;
    Filter = std::u16string();
    return false;
}

int32_t GCommonDialog::DialogHook(intptr_t, uint32_t, int32_t, int32_t)
{
    // The dialog events are not built; every message gets the platform's default handling.
    return 0;
}

std::u16string GCommonDialog::TrimAtFirstNul(std::u16string_view text)
{
    return std::u16string(text.substr(0, text.find(u'\0')));
}

std::u16string GCommonDialog::GetFilterEntry(std::u16string_view list, int32_t k)
{
    if (list.empty())
        return {};
    size_t start = 0;
    for (;;) {
        size_t first = list.find(u'\0', start);
        if (first == std::u16string_view::npos)
            return {};
        size_t second = list.find(u'\0', first + 1);
        bool toEnd = second == std::u16string_view::npos;
        if (k == 1)
            return std::u16string(
                list.substr(start, toEnd ? std::u16string_view::npos : second - start));
        if (toEnd)
            return {};
        start = second + 1;
        --k;
    }
}

Result<std::u16string> GCommonDialog::convertFilter(const NullableText& filter)
{
    std::u16string text = textOrEmpty(filter);
    if (text.size() >= kFilterLimit)
        return runtimeError(Overflow, u"Overflow");
    for (char16_t& c : text) {
        if (c == u'|' || c == u':')
            c = u'\0';
    }
    text.append(2, u'\0');
    return text;
}

Result<std::u16string> GCommonDialog::fileBuffer(const NullableText& text)
{
    std::u16string buffer = textOrEmpty(text);
    if (buffer.size() > size_t(kFileBufferSize))
        return runtimeError(InvalidProcedureCall, u"Invalid procedure call or argument");
    buffer.resize(kFileBufferSize, u'\0');
    return buffer;
}

} // namespace dialogs
