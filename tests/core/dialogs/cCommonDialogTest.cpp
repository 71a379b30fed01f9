// The save and open paths of the dialog component, driven through a scripted platform.
#include "core/dialogs/cCommonDialog.h"
#include "core/dialogs/ProgramName.h"
#include "core/dialogs/mDialogHook.h"
#include "tests/core/dialogs/ScriptedSaveFilePlatform.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dialogs;
using testing_support::DialogCall;
using testing_support::ScriptedAnswer;
using testing_support::ScriptedSaveFilePlatform;

namespace {

// Drives cCommonDialog::ShowSave against a scripted platform and checks both ends of the call: the
// record sent out, and the properties and error left behind. One table starts from the record of a
// new object and lists the changes a property makes to it; the other pairs a scripted answer with
// the expected Outcome. Dialog and platform have to be set up before ShowSave, since the record is
// copied and the answer read inside that call. The remaining tests cover state that outlives a
// call, such as the shared HookTarget slot, and the program name.
std::u16string nuls(size_t n) { return std::u16string(n, u'\0'); }

// Fills the text with NULs up to the buffer size, the form in which a name travels in the record.
// A longer text would be cut by the resize.
std::u16string padded(std::u16string text, size_t size = 260)
{
    text.resize(size, u'\0');
    return text;
}

// What a new object with no property set hands the platform.
OPENFILENAME newObjectRecord()
{
    // Fields not assigned here keep the defaults of OPENFILENAME, so a row also fails when
    // ShowSave fills one of them unasked.
    OPENFILENAME r;
    r.lStructSize = 76;
    // Sent although flags() of a new object is 0: ShowSave adds this bit itself, which is why
    // setFlags(0x2) arrives as 0x6.
    r.Flags = 0x4;
    r.nFilterIndex = 1;
    // A filter that was never set and one set to "" both arrive as two NULs, the end of an empty
    // list.
    r.lpstrFilter = nuls(2);
    r.lpstrFile = nuls(260);
    r.nMaxFile = 260;
    r.lpstrFileTitle = nuls(260);
    r.nMaxFileTitle = 260;
    return r;
}

// Compares field by field, so a failure names the field that differs.
void expectSameRecord(const OPENFILENAME& got, const OPENFILENAME& want)
{
    EXPECT_EQ(got.lStructSize, want.lStructSize);
    EXPECT_EQ(got.hwndOwner, want.hwndOwner);
    EXPECT_EQ(got.hInstance, want.hInstance);
    EXPECT_EQ(got.lpstrFilter, want.lpstrFilter);
    EXPECT_EQ(got.lpstrCustomFilter, want.lpstrCustomFilter);
    EXPECT_EQ(got.nMaxCustFilter, want.nMaxCustFilter);
    EXPECT_EQ(got.nFilterIndex, want.nFilterIndex);
    EXPECT_EQ(got.lpstrFile, want.lpstrFile);
    EXPECT_EQ(got.nMaxFile, want.nMaxFile);
    EXPECT_EQ(got.lpstrFileTitle, want.lpstrFileTitle);
    EXPECT_EQ(got.nMaxFileTitle, want.nMaxFileTitle);
    EXPECT_EQ(got.lpstrInitialDir, want.lpstrInitialDir);
    EXPECT_EQ(got.lpstrTitle, want.lpstrTitle);
    EXPECT_EQ(got.Flags, want.Flags);
    EXPECT_EQ(got.nFileOffset, want.nFileOffset);
    EXPECT_EQ(got.nFileExtension, want.nFileExtension);
    EXPECT_EQ(got.lpstrDefExt, want.lpstrDefExt);
    EXPECT_EQ(got.lCustData, want.lCustData);
    // Compares just whether a hook is present; a wrong procedure in this field would not be
    // noticed here.
    EXPECT_EQ(got.lpfnHook != nullptr, want.lpfnHook != nullptr);
    EXPECT_EQ(got.lpTemplateName, want.lpTemplateName);
}

// One case of the record table: set prepares the dialog, expect edits the baseline record to
// match.
struct RecordRow {
    const char* name;
    std::function<void(cCommonDialog&)> set;
    std::function<void(OPENFILENAME&)> expect; // changes from the new object's record
};

class RecordSent : public testing::TestWithParam<RecordRow> {};

TEST_P(RecordSent, PlatformReceivesTheRecordThePropertiesDescribe)
{
    // The test keeps its own reference, as the received records are read from the platform after
    // the call.
    auto platform = std::make_shared<ScriptedSaveFilePlatform>();
    cCommonDialog dialog(platform);
    GetParam().set(dialog);
    OPENFILENAME want = newObjectRecord();
    GetParam().expect(want);

    // With no answers scripted the platform cancels, and a cancel is no error while CancelError is
    // off.
    EXPECT_FALSE(dialog.ShowSave().has_value());

    // Stops the test here when the platform was not called, as records[0] would not exist.
    ASSERT_EQ(platform->records.size(), 1u);
    expectSameRecord(platform->records[0], want);
}

// The open dialog gets the same record from the same properties; only its flags differ.
TEST_P(RecordSent, OpenSendsTheSameRecordButItsFlags)
{
    auto platform = std::make_shared<ScriptedSaveFilePlatform>();
    cCommonDialog dialog(platform);
    GetParam().set(dialog);
    OPENFILENAME want = newObjectRecord();
    GetParam().expect(want);

    EXPECT_FALSE(dialog.ShowOpen().has_value());

    ASSERT_EQ(platform->calls, std::vector<DialogCall>{DialogCall::Open});
    want.Flags = platform->records[0].Flags;
    expectSameRecord(platform->records[0], want);
}

TEST(ShowOpen, FlagsSentForTheOpenOptions)
{
    struct Row {
        const char* name;
        int32_t flags;
        int32_t hInstance;
        int32_t sent;
    };
    const Row rows[] = {
        {"no option", 0, 0, 0},
        {"must exist asks for the folder too", OFN_FILEMUSTEXIST, 0, 0x1800},
        {"read-only box ticked", OFN_READONLY, 0, 0x1},
        {"read-only box hidden", OFN_HIDEREADONLY, 0, 0x4},
        {"all three", 0x1005, 0, 0x1805},
        {"the overwrite question is the save dialog's", OFN_OVERWRITEPROMPT, 0, 0},
        {"template with a module", 0x1040, 5, 0x1840},
        {"template without a module", 0x1040, 0, 0x1800},
        {"other bits dropped", 0x200 | 0x80000 | 0x800, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto platform = std::make_shared<ScriptedSaveFilePlatform>();
        cCommonDialog dialog(platform);
        dialog.setFlags(row.flags);
        dialog.setHInstance(row.hInstance);
        EXPECT_FALSE(dialog.ShowOpen().has_value());
        ASSERT_EQ(platform->records.size(), 1u);
        EXPECT_EQ(platform->records[0].Flags, row.sent);
    }
}

// Exactly as long as the buffer, so no NUL is left at its end. This length is still accepted;
// kLongName is one longer and is refused.
const std::u16string k260(260, u'x');

// Bits outside the supported ones are dropped, and 0x40 is dropped too when no module handle is
// set. Both | and : separate filter parts, and each part gets a NUL with one more at the end:
// D1:P1 becomes D1, NUL, P1, NUL, NUL. Texts with inner NULs need an explicit length, or the
// literal would end at the first one. The row names become test names, so they have to be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, RecordSent,
    testing::Values(RecordRow{"NewObject", [](cCommonDialog&) {}, [](OPENFILENAME&) {}},
        RecordRow{"OverwritePromptFlag", [](cCommonDialog& d) { d.setFlags(0x2); },
            [](OPENFILENAME& r) { r.Flags = 0x6; }},
        RecordRow{"TemplateFlagWithoutModule", [](cCommonDialog& d) { d.setFlags(0x40); },
            [](OPENFILENAME&) {}},
        RecordRow{"TemplateFlagWithModule",
            [](cCommonDialog& d) {
                d.setFlags(0x42);
                d.setHInstance(5);
                d.setTemplateName(100);
            },
            [](OPENFILENAME& r) {
                // 0x42 from the property plus the added 0x4.
                r.Flags = 0x46;
                r.hInstance = 5;
                r.lpTemplateName = 100;
            }},
        RecordRow{"TemplateNameWithoutTemplateFlag",
            [](cCommonDialog& d) {
                // Without 0x40 in the flags neither value reaches the record, so the expected
                // record is that of a new object.
                d.setHInstance(5);
                d.setTemplateName(100);
            },
            [](OPENFILENAME&) {}},
        RecordRow{"OtherFlagBitsDropped",
            [](cCommonDialog& d) { d.setFlags(0x200 | 0x1 | 0x80000); }, [](OPENFILENAME&) {}},
        RecordRow{"Hooked", [](cCommonDialog& d) { d.setHookDialog(true); },
            [](OPENFILENAME& r) {
                // Hooking adds 0x80020 to the usual 0x4. The 0x80000 in it is dropped when it
                // comes from setFlags, as OtherFlagBitsDropped shows.
                r.Flags = 0x80024;
                r.lpfnHook = &mDialogHook::FileDialogHookProc;
            }},
        RecordRow{"OwnerMinusOne", [](cCommonDialog& d) { d.setHwnd(-1); }, [](OPENFILENAME&) {}},
        RecordRow{"OwnerHandle", [](cCommonDialog& d) { d.setHwnd(1234); },
            [](OPENFILENAME& r) { r.hwndOwner = 1234; }},
        RecordRow{"FilterWithBars", [](cCommonDialog& d) { d.setFilter(u"D1|P1|D2|P2"); },
            [](OPENFILENAME& r) { r.lpstrFilter = std::u16string(u"D1\0P1\0D2\0P2\0\0", 13); }},
        RecordRow{"FilterWithColon", [](cCommonDialog& d) { d.setFilter(u"D1:P1"); },
            [](OPENFILENAME& r) { r.lpstrFilter = std::u16string(u"D1\0P1\0\0", 7); }},
        RecordRow{
            "FilterSetEmpty", [](cCommonDialog& d) { d.setFilter(u""); }, [](OPENFILENAME&) {}},
        RecordRow{"FilterIndexPassedUnchecked", [](cCommonDialog& d) { d.setFilterIndex(-7); },
            [](OPENFILENAME& r) { r.nFilterIndex = -7; }},
        RecordRow{"ShortFilename", [](cCommonDialog& d) { d.setFilename(u"abc.txt"); },
            [](OPENFILENAME& r) { r.lpstrFile = padded(u"abc.txt"); }},
        RecordRow{"FilenameFillingTheBuffer", [](cCommonDialog& d) { d.setFilename(k260); },
            [](OPENFILENAME& r) { r.lpstrFile = k260; }},
        RecordRow{"FileTitleFillingTheBuffer", [](cCommonDialog& d) { d.setFileTitle(k260); },
            [](OPENFILENAME& r) { r.lpstrFileTitle = k260; }},
        RecordRow{"TextsSetEmptyAreNotNull",
            [](cCommonDialog& d) {
                d.setDialogTitle(u"");
                d.setInitDir(u"");
                d.setDefaultExt(u"");
            },
            [](OPENFILENAME& r) {
                // Empty text has to stay apart from null here: a property never set sends null,
                // one set to "" sends an empty string.
                r.lpstrTitle = u"";
                r.lpstrInitialDir = u"";
                r.lpstrDefExt = u"";
            }},
        RecordRow{"TextsCopied",
            [](cCommonDialog& d) {
                d.setDialogTitle(u"Pick");
                d.setInitDir(u"/tmp");
                d.setDefaultExt(u"txt");
            },
            [](OPENFILENAME& r) {
                r.lpstrTitle = u"Pick";
                r.lpstrInitialDir = u"/tmp";
                r.lpstrDefExt = u"txt";
            }}),
    [](const testing::TestParamInfo<RecordRow>& info) { return std::string(info.param.name); });

// Outcome::flags for "the Flags the call sent, handed back unchanged".
constexpr int32_t kSentFlags = -1;

// The properties ShowSave and ShowOpen leave behind, and the error they raise.
struct Outcome {
    // Null means never set. A cancel or a failed dialog leaves empty text instead, while a call
    // refused before the dialog opens leaves null as it was.
    NullableText Filename;
    NullableText FileTitle;
    NullableText Filter;
    int32_t FilterIndex = 0;
    int32_t flags = 0;
    std::optional<int32_t> error;
    std::u16string description;
};

// One case of the outcome table: the dialog's setup, the platform's answer and the state expected
// afterwards.
struct OutcomeRow {
    const char* name;
    std::function<void(cCommonDialog&)> set;
    ScriptedAnswer answer;
    Outcome want;
    // False for input that ShowSave refuses before opening the dialog; the scripted answer is then
    // not consumed.
    bool platformCalled = true;
};

class FileDialogOutcome : public testing::TestWithParam<std::tuple<OutcomeRow, DialogCall>> {};

TEST_P(FileDialogOutcome, PropertiesAndErrorAfterTheCall)
{
    const auto& [row, call] = GetParam();
    auto platform = std::make_shared<ScriptedSaveFilePlatform>();
    platform->answers = {row.answer};
    cCommonDialog dialog(platform);
    row.set(dialog);

    std::optional<Error> error = call == DialogCall::Save ? dialog.ShowSave() : dialog.ShowOpen();

    ASSERT_EQ(platform->records.size(), row.platformCalled ? 1u : 0u);
    EXPECT_EQ(dialog.Filename(), row.want.Filename);
    EXPECT_EQ(dialog.FileTitle(), row.want.FileTitle);
    EXPECT_EQ(dialog.Filter(), row.want.Filter);
    EXPECT_EQ(dialog.FilterIndex(), row.want.FilterIndex);
    EXPECT_EQ(dialog.flags(),
        row.want.flags == kSentFlags ? platform->records.at(0).Flags : row.want.flags);
    ASSERT_EQ(error.has_value(), row.want.error.has_value());
    if (error) {
        EXPECT_EQ(error->number, *row.want.error);
        EXPECT_EQ(error->description, row.want.description);
    }
}

// Two filters, each a description and a pattern. The filter index counts these pairs from 1, not
// the four parts.
const std::u16string kFourFilters = u"D1|P1|D2|P2";
// What Filter() holds once the second pair is chosen: the pair alone, still joined by its NUL. The
// length of 5 keeps the literal from ending at that NUL.
const std::u16string kEntry2(u"D2\0P2", 5);
// One character more than the 260 of the file and title buffers.
const std::u16string kLongName(261, u'n');

// Arguments left out make the platform report the index and flags it was sent.
ScriptedAnswer chosen(
    std::optional<int32_t> filterIndex = std::nullopt, std::optional<int32_t> flags = std::nullopt)
{
    return ScriptedAnswer{SaveFileChosen, u"/home/u/out.txt", u"out.txt", filterIndex, flags, 0};
}

// Result 2 is neither a choice nor a cancel, so ShowSave has to ask CommDlgExtendedError, which
// returns the code given here.
ScriptedAnswer failed(int32_t extended) { return ScriptedAnswer{2, {}, {}, {}, {}, extended}; }

auto none = [](cCommonDialog&) {};
auto withFilters = [](cCommonDialog& d) { d.setFilter(kFourFilters); };
// The old file name shows that the properties are cleared even when the cancel is raised as an
// error.
auto withCancelError = [](cCommonDialog& d) {
    d.setCancelError(true);
    d.setFilename(u"old");
};
// State after a cancel or a failed dialog. It is not that of a new object: the texts are empty
// rather than null, and FilterIndex is 0 rather than 1.
const Outcome kCleared{u"", u"", u"", 0, 0, std::nullopt, u""};

// The outcome of choosing /home/u/out.txt.
Outcome picked(NullableText filter, int32_t filterIndex, int32_t flags = kSentFlags)
{
    return Outcome{
        u"/home/u/out.txt", u"out.txt", std::move(filter), filterIndex, flags, std::nullopt, u""};
}

Outcome clearedWith(int32_t error, std::u16string description = u"")
{
    Outcome o = kCleared;
    o.error = error;
    o.description = std::move(description);
    return o;
}

const OutcomeRow kOutcomeRows[] = {
    OutcomeRow{"ChosenWithoutFilter", none, chosen(), picked(std::u16string(1, u'\0'), 1)},
    OutcomeRow{"ChosenSecondFilter", withFilters, chosen(2), picked(kEntry2, 2)},
    OutcomeRow{"ChosenIndexPastTheLastFilter", withFilters, chosen(3),
        picked(std::u16string(1, u'\0'), 3)},
    OutcomeRow{"ChosenIndexFarPastTheFilters", withFilters, chosen(4), picked(u"", 4)},
    OutcomeRow{"ChosenIndexZero", withFilters, chosen(0), picked(u"", 0)},
    OutcomeRow{"ChosenFlagsAsThePlatformLeftThem", none, chosen(std::nullopt, 0x8006),
        picked(std::u16string(1, u'\0'), 1, 0x8006)},
    OutcomeRow{"ChosenPathFillingTheBuffer", none,
        ScriptedAnswer{SaveFileChosen, std::u16string(260, u'p'), u"p", {}, {}, 0},
        Outcome{std::u16string(260, u'p'), u"p", std::u16string(1, u'\0'), 1, kSentFlags,
            std::nullopt, u""}},
    OutcomeRow{"Cancelled",
        [](cCommonDialog& d) {
            d.setFilename(u"old");
            d.setFilter(kFourFilters);
            d.setFlags(2);
        },
        ScriptedAnswer{}, kCleared},
    OutcomeRow{"CancelledWithCancelError", withCancelError, ScriptedAnswer{},
        clearedWith(20001, u"User selected cancel.")},
    OutcomeRow{"FailedWithoutCode", none, failed(0), clearedWith(13450)},
    OutcomeRow{"FailedWithoutCodeAndCancelError", withCancelError, failed(0), clearedWith(13450)},
    OutcomeRow{"FailedBufferTooSmall", none, failed(0x3003), clearedWith(13451)},
    OutcomeRow{"FailedWithAllBitsOfTheCode", none, failed(0xFFFF), clearedWith(65535)},
    OutcomeRow{"FilenameTooLong", [](cCommonDialog& d) { d.setFilename(kLongName); }, chosen(),
        {kLongName, std::nullopt, std::nullopt, 1, 0, 5, u"Invalid procedure call or argument"},
        false},
    OutcomeRow{"FileTitleTooLong", [](cCommonDialog& d) { d.setFileTitle(kLongName); }, chosen(),
        {std::nullopt, kLongName, std::nullopt, 1, 0, 5, u"Invalid procedure call or argument"},
        false},
    OutcomeRow{"TemplateBitClearedEvenWhenTheCallFails",
        [](cCommonDialog& d) {
            d.setFlags(0x42);
            d.setFilename(kLongName);
        },
        chosen(),
        {kLongName, std::nullopt, std::nullopt, 1, 0x2, 5, u"Invalid procedure call or argument"},
        false},
    OutcomeRow{"FilterTooLong", [](cCommonDialog& d) { d.setFilter(std::u16string(32767, u'f')); },
        chosen(), {std::nullopt, std::nullopt, std::u16string(32767, u'f'), 1, 0, 6, u"Overflow"},
        false},
    OutcomeRow{"FilterLongestAccepted",
        [](cCommonDialog& d) { d.setFilter(std::u16string(32766, u'f')); }, ScriptedAnswer{},
        kCleared},
};

INSTANTIATE_TEST_SUITE_P(Cases, FileDialogOutcome,
    testing::Combine(
        testing::ValuesIn(kOutcomeRows), testing::Values(DialogCall::Save, DialogCall::Open)),
    [](const testing::TestParamInfo<std::tuple<OutcomeRow, DialogCall>>& info) {
        return std::string(std::get<0>(info.param).name) +
            (std::get<1>(info.param) == DialogCall::Save ? "Save" : "Open");
    });

TEST(ShowSave, ErrorsNameTheProgramAsTheirSource)
{
    auto platform = std::make_shared<ScriptedSaveFilePlatform>();
    // Consumed in order: the first call is cancelled, the second fails.
    platform->answers = {ScriptedAnswer{}, failed(0x3003)};
    cCommonDialog dialog(platform);
    dialog.setCancelError(true);

    std::optional<Error> cancel = dialog.ShowSave();
    std::optional<Error> failure = dialog.ShowSave();

    ASSERT_TRUE(cancel && failure);
    // The source is the program name, a dot and the class name, so it changes with the name of the
    // test executable.
    EXPECT_EQ(cancel->source, u"cCommonDialogTest.cCommonDialog");
    EXPECT_EQ(failure->source, u"cCommonDialogTest.cCommonDialog");
    EXPECT_EQ(failure->description, u"");
}

// The cancel resets filter, index and flags, and the second record is built from those values and
// not from a new object's.
TEST(ShowSave, SecondCallAfterACancelSendsWhatTheCancelLeft)
{
    auto platform = std::make_shared<ScriptedSaveFilePlatform>();
    cCommonDialog dialog(platform);
    dialog.setFilter(kFourFilters);
    dialog.setFlags(0x2);

    dialog.ShowSave();
    dialog.ShowSave();

    ASSERT_EQ(platform->records.size(), 2u);
    EXPECT_EQ(platform->records[1].nFilterIndex, 0);
    // The 0x2 set above is gone with the cancel; what remains is the bit added on sending.
    EXPECT_EQ(platform->records[1].Flags, 0x4);
    EXPECT_EQ(platform->records[1].lpstrFilter, nuls(2));
    EXPECT_EQ(platform->records[1].lpstrFile, nuls(260));
}

TEST(ShowSave, TemplateBitIsClearedBeforeThePlatformIsCalled)
{
    auto platform = std::make_shared<ScriptedSaveFilePlatform>();
    cCommonDialog dialog(platform);
    dialog.setFlags(0x40);
    // Starts at a value other than the expected 0, so the test fails if whileOpen never runs.
    int32_t flagsDuringCall = -1;
    platform->whileOpen = [&] { flagsDuringCall = dialog.flags(); };

    dialog.ShowSave();

    EXPECT_EQ(flagsDuringCall, 0);
}

TEST(ShowSave, HookSlotAndSinkAreSetOnlyDuringAHookedCall)
{
    auto platform = std::make_shared<ScriptedSaveFilePlatform>();
    // Answers for the calls that reach the platform; the one with the long name is refused earlier
    // and takes none.
    platform->answers = {chosen(), ScriptedAnswer{}, chosen()};
    cCommonDialog dialog(platform);
    const cCommonDialog* sinkDuringCall = nullptr;
    // HookTarget is empty again once ShowSave returns, so the sink has to be read while the dialog
    // is open.
    platform->whileOpen = [&] {
        if (mDialogHook::HookTarget)
            sinkDuringCall = mDialogHook::HookTarget->heldEventSink();
    };

    dialog.setHookDialog(true);
    dialog.ShowSave();
    EXPECT_EQ(mDialogHook::HookTarget, nullptr);
    dialog.ShowSave();
    EXPECT_EQ(mDialogHook::HookTarget, nullptr);
    dialog.setFilename(kLongName);
    EXPECT_TRUE(dialog.ShowSave().has_value());
    // The slot is also empty after a call refused for its input, as it is after a choice and a
    // cancel.
    EXPECT_EQ(mDialogHook::HookTarget, nullptr);
    dialog.setHookDialog(false);
    // The refused name is still in the property and would stop the next call before it reached the
    // platform.
    dialog.setFilename(u"");
    dialog.ShowSave();

    EXPECT_EQ(platform->hookTargetSet, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(sinkDuringCall, &dialog);
    // With no target in the slot, the hook procedure still answers a message with 0.
    EXPECT_EQ(mDialogHook::FileDialogHookProc(0, 0x110, 0, 0), 0);
}

// Null texts here mean never set, and FilterIndex starts at 1, not 0.
TEST(cCommonDialog, NewObjectProperties)
{
    cCommonDialog dialog(std::make_shared<ScriptedSaveFilePlatform>());
    EXPECT_FALSE(dialog.CancelError());
    EXPECT_EQ(dialog.Filter(), std::nullopt);
    EXPECT_EQ(dialog.FilterIndex(), 1);
    EXPECT_EQ(dialog.Filename(), std::nullopt);
    EXPECT_EQ(dialog.flags(), 0);
    EXPECT_EQ(dialog.DialogTitle(), std::nullopt);
    EXPECT_EQ(dialog.DefaultExt(), std::nullopt);
    EXPECT_EQ(dialog.hwnd(), 0);
    EXPECT_EQ(dialog.InitDir(), std::nullopt);
    EXPECT_EQ(dialog.FileTitle(), std::nullopt);
    EXPECT_FALSE(dialog.HookDialog());
    EXPECT_EQ(dialog.hInstance(), 0);
    EXPECT_EQ(dialog.TemplateName(), 0);
}

// Only the last extension goes, so archive.tar.gz keeps .tar. A dot in a folder name does not
// count, nor does one that starts the file name. The path is read as UTF-8: the bytes C3 A9 become
// one character.
TEST(ProgramName, FileNameWithoutFolderAndExtension)
{
    struct Row {
        const char* path;
        std::u16string want;
    };
    for (const Row& row : {Row{"/usr/bin/tessolin", u"tessolin"}, Row{"/opt/x/Tool.exe", u"Tool"},
             Row{"/a.b/c/prog", u"prog"}, Row{"/x/archive.tar.gz", u"archive.tar"},
             Row{"/x/.hidden", u".hidden"}, Row{"/x/caf\xc3\xa9", u"caf\u00e9"}}) {
        EXPECT_EQ(programNameFromPath(row.path), row.want) << row.path;
    }
}

} // namespace
