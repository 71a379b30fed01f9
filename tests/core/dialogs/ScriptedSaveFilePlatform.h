// A stand-in for the platform's save and open dialogs: keeps the record it was handed and answers
// as told.
#pragma once

#include "core/dialogs/SaveFilePlatform.h"
#include "core/dialogs/mDialogHook.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ScriptedAnswer {
    int32_t result = dialogs::SaveFileCancelled;
    std::u16string path;                // written to lpstrFile on result 1
    std::u16string title;               // written to lpstrFileTitle on result 1
    std::optional<int32_t> filterIndex; // reported nFilterIndex; the one sent when unset
    std::optional<int32_t> flags;       // reported Flags; the ones sent when unset
    int32_t extendedError = 0;
};

enum class DialogCall { Save, Open };

class ScriptedSaveFilePlatform : public dialogs::SaveFilePlatform {
public:
    std::vector<dialogs::OPENFILENAME> records; // one per call, as received
    std::vector<DialogCall> calls;              // which dialog each call asked for
    std::vector<bool> hookTargetSet;            // mDialogHook::HookTarget during each call
    std::vector<ScriptedAnswer> answers;        // consumed in order; cancel when exhausted
    std::function<void()> whileOpen;            // runs inside the call, as the user would act

    int32_t GetSaveFileNameA(dialogs::OPENFILENAME& record) override
    {
        return answer(DialogCall::Save, record);
    }

    int32_t GetOpenFileNameA(dialogs::OPENFILENAME& record) override
    {
        return answer(DialogCall::Open, record);
    }

    int32_t CommDlgExtendedError() override { return m_extendedError; }

private:
    int32_t answer(DialogCall call, dialogs::OPENFILENAME& record)
    {
        calls.push_back(call);
        records.push_back(record);
        hookTargetSet.push_back(dialogs::mDialogHook::HookTarget != nullptr);
        if (whileOpen)
            whileOpen();
        ScriptedAnswer reply;
        if (m_next < answers.size())
            reply = answers[m_next++];
        m_extendedError = reply.extendedError;
        if (reply.result == dialogs::SaveFileChosen) {
            record.lpstrFile = fill(reply.path, record.nMaxFile);
            record.lpstrFileTitle = fill(reply.title, record.nMaxFileTitle);
            if (reply.filterIndex)
                record.nFilterIndex = *reply.filterIndex;
            if (reply.flags)
                record.Flags = *reply.flags;
        }
        return reply.result;
    }

    static std::u16string fill(std::u16string text, int32_t size)
    {
        text.resize(size_t(size), u'\0');
        return text;
    }

    size_t m_next = 0;
    int32_t m_extendedError = 0;
};

} // namespace testing_support
