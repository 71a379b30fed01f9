// The worker behind cCommonDialog: fills the platform's record, calls it, writes the outcome back.
#pragma once

#include "core/dialogs/Error.h"
#include "core/dialogs/NullableText.h"
#include "core/dialogs/SaveFilePlatform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dialogs {

class cCommonDialog;

class GCommonDialog {
public:
    explicit GCommonDialog(std::shared_ptr<SaveFilePlatform> platform);
    GCommonDialog(const GCommonDialog&) = delete;
    GCommonDialog& operator=(const GCommonDialog&) = delete;

    // True when the user chose a name. Writes back into Filename, FileTitle, Filter, FilterIndex
    // and flags only; a raised error leaves every argument as it was.
    Result<bool> VBGetSaveFileName2(NullableText& Filename, NullableText& FileTitle,
        bool& OverWritePrompt, NullableText& Filter, int32_t& FilterIndex, NullableText& InitDir,
        NullableText& DlgTitle, NullableText& DefaultExt, int32_t& Owner, int32_t& flags,
        bool& Hook, int32_t& hInstance, int32_t& TemplateName, cCommonDialog* EventSink);
    // The open dialog through the same record logic: the same buffers, write-back and errors.
    // FileMustExist asks for an existing file (and folder), ReadOnly ticks the read-only box and
    // HideReadOnly hides it.
    Result<bool> VBGetOpenFileName2(NullableText& Filename, NullableText& FileTitle,
        bool& FileMustExist, bool& ReadOnly, bool& HideReadOnly, NullableText& Filter,
        int32_t& FilterIndex, NullableText& InitDir, NullableText& DlgTitle,
        NullableText& DefaultExt, int32_t& Owner, int32_t& flags, bool& Hook, int32_t& hInstance,
        int32_t& TemplateName, cCommonDialog* EventSink);

    int32_t APIReturn() const { return m_apiReturn; }
    int32_t ExtendedError() const { return m_extendedError; }

    // The hook side's view of the call in progress: the sink is held only during a hooked call.
    cCommonDialog* heldEventSink() const { return m_eventSink; }
    int32_t DialogHook(intptr_t hwnd, uint32_t message, int32_t wParam, int32_t lParam);

private:
    using DialogCall = int32_t (SaveFilePlatform::*)(OPENFILENAME&);

    void Class_Initialize() {}
    Result<bool> runFileDialog(DialogCall call, int32_t recordFlags, NullableText& Filename,
        NullableText& FileTitle, NullableText& Filter, int32_t& FilterIndex, NullableText& InitDir,
        NullableText& DlgTitle, NullableText& DefaultExt, int32_t& Owner, int32_t& flags,
        bool& Hook, int32_t& hInstance, int32_t& TemplateName, cCommonDialog* EventSink);

    static std::u16string TrimAtFirstNul(std::u16string_view text);
    static std::u16string GetFilterEntry(std::u16string_view list, int32_t k);
    static Result<std::u16string> convertFilter(const NullableText& filter);
    static Result<std::u16string> fileBuffer(const NullableText& text);

    std::shared_ptr<SaveFilePlatform> m_platform;
    int32_t m_apiReturn = 0;
    int32_t m_extendedError = 0;
    cCommonDialog* m_eventSink = nullptr;
};

} // namespace dialogs
