// Save Output from the window: the dialog, the caption read after it, the file, and what the user
// is told when something fails.
#include "backends/QtSaveFilePlatform.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"
#include "tests/core/dialogs/ScriptedSaveFilePlatform.h"
#include "tests/core/output/textfile/TempFolder.h"

#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

using testing_support::readBytes;
using testing_support::ScriptedAnswer;
using testing_support::ScriptedSaveFilePlatform;
using testing_support::TempFolder;

namespace {

// Builds a shown Form1 on a scripted dialog platform and a temporary folder. A test queues the
// dialog's answer, presses Command2, then compares the bytes in the folder and the texts left in
// the window. The answer must be queued before the click, because the save asks for it while the
// click is still running.
class SaveOutput : public testing::Test {
protected:
    SaveOutput()
    {
        testApplication();
        m_form = std::make_unique<Form1>(Form1Services{nullptr, {}, m_platform});
        m_form->show();
        // As character codes 73 and 106 would give "Ij", not "Hi". A file that holds "Hi"
        // therefore got its text from the caption and not from a fresh decoding of Text1.
        m_form->Text1()->setPlainText(QStringLiteral("73,106"));
        m_form->Text2()->setText(QStringLiteral(","));
        m_form->lblOutput()->setCaption(QStringLiteral("Hi"));
    }

    // Queues one answer in which the user picks this path. Each save takes one answer, so a test
    // that saves twice calls this twice.
    void choose(const std::filesystem::path& path)
    {
        m_platform->answers.push_back(ScriptedAnswer{
            dialogs::SaveFileChosen, path.u16string(), path.filename().u16string(), {}, {}, 0});
    }

    // Compares with the texts set in the constructor. Text4 is not set there, so its starting text
    // is expected. A test that changes the caption itself cannot use this check.
    void expectWindowUnchanged()
    {
        EXPECT_EQ(m_form->lblOutput()->caption(), QStringLiteral("Hi"));
        EXPECT_EQ(m_form->Text1()->toPlainText(), QStringLiteral("73,106"));
        EXPECT_EQ(m_form->Text2()->text(), QStringLiteral(","));
        EXPECT_EQ(m_form->Text4()->text(), QStringLiteral("%CHARCODE%"));
    }

    // Members are destroyed in reverse order, so the window goes first and the guard last. The
    // guard still watches for stray modal dialogs while the window is torn down.
    UnexpectedModalBoxGuard m_guard;
    TempFolder m_folder;
    std::shared_ptr<ScriptedSaveFilePlatform> m_platform =
        std::make_shared<ScriptedSaveFilePlatform>();
    // Filled in the constructor body and not here, because a QWidget may only be created once the
    // application object exists.
    std::unique_ptr<Form1> m_form;
};

TEST_F(SaveOutput, ChosenFileGetsThePreviewAsOneLine)
{
    choose(m_folder / "out.txt");

    QTest::mouseClick(m_form->Command2(), Qt::LeftButton);

    // 0x48 is H and 0x69 is i. The line ends in CR LF whatever the platform's own line ending is.
    EXPECT_EQ(readBytes(m_folder / "out.txt"), "\x48\x69\r\n");
    expectWindowUnchanged();
    // Stops the test here if no dialog was recorded, as the next line indexes the list.
    ASSERT_EQ(m_platform->records.size(), 1u);
    const dialogs::OPENFILENAME& sent = m_platform->records[0];
    EXPECT_EQ(sent.Flags, 0x4);
    EXPECT_EQ(sent.hwndOwner, 0);
    EXPECT_EQ(sent.lpstrInitialDir, std::nullopt);
}

TEST_F(SaveOutput, CancelTouchesNothing)
{
    m_platform->answers.push_back(ScriptedAnswer{});

    m_form->Command2_Click();

    // An empty folder shows that cancelling does not even leave an empty file behind.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.path()));
    expectWindowUnchanged();
}

TEST_F(SaveOutput, CaptionIsReadAfterTheDialogCloses)
{
    choose(m_folder / "out.txt");
    // Runs while the scripted dialog counts as open. The caption is "Hi" at the click and "Later"
    // when the dialog closes, so the file tells which moment was read.
    m_platform->whileOpen = [this] { m_form->lblOutput()->setCaption(QStringLiteral("Later")); };

    m_form->Command2_Click();

    EXPECT_EQ(readBytes(m_folder / "out.txt"), "Later\r\n");
}

TEST_F(SaveOutput, EverySaveStartsWithANewDialogObject)
{
    choose(m_folder / "a.txt");
    choose(m_folder / "a.txt");

    m_form->Command2_Click();
    m_form->Command2_Click();

    // Both saves name the same file, and the second line follows the first: an existing file is
    // appended to, not replaced.
    EXPECT_EQ(readBytes(m_folder / "a.txt"), "Hi\r\nHi\r\n");
    ASSERT_EQ(m_platform->records.size(), 2u);
    // The comparison covers all 260 characters, so any remains of the first save's path in the
    // buffer would fail it.
    EXPECT_EQ(m_platform->records[1].lpstrFile, std::u16string(260, u'\0'));
    EXPECT_EQ(m_platform->records[1].nFilterIndex, 1);
}

// The window stays live while the dialog is open, so a second save can run inside the first.
TEST_F(SaveOutput, SaveRunWhileTheDialogIsOpenFinishesFirst)
{
    choose(m_folder / "out.txt");
    choose(m_folder / "out.txt");
    int depth = 0;
    m_platform->whileOpen = [&] {
        // Only the first dialog starts another save. The inner dialog runs this hook too, finds
        // depth at 1 and does nothing, which ends the recursion.
        if (depth++ == 0) {
            m_form->lblOutput()->setCaption(QStringLiteral("inner"));
            m_form->Command2_Click();
            // Set after the inner save has returned, so the outer save, which reads the caption
            // once its dialog closes, writes "outer" as the second line.
            m_form->lblOutput()->setCaption(QStringLiteral("outer"));
        }
    };

    m_form->Command2_Click();

    EXPECT_EQ(readBytes(m_folder / "out.txt"), "inner\r\nouter\r\n");
}

struct FailureRow {
    const char* name;
    // Called inside the test, when the temporary folder exists. It may also create what stands in
    // the way of the save, and returns the path to save to.
    std::function<std::filesystem::path(const TempFolder&)> target;
    ScriptedAnswer answer; // result 1 is completed with the target path
    std::vector<std::string> messageParts;
    rlim_t sizeLimit = RLIM_INFINITY; // the file-size limit while the save runs
};

class SaveOutputFails : public SaveOutput, public testing::WithParamInterface<FailureRow> {};

TEST_P(SaveOutputFails, WarningSaysWhatFailedAndWhy)
{
    const FailureRow& row = GetParam();
    // Has to run before the entries are counted and the bytes read, since it may create a folder,
    // a pipe or a file that belongs to the state before the save.
    std::filesystem::path target = row.target(m_folder);
    ScriptedAnswer answer = row.answer;
    if (answer.result == dialogs::SaveFileChosen)
        answer.path = target.u16string();
    m_platform->answers.push_back(answer);
    auto entriesBefore = std::distance(std::filesystem::directory_iterator(m_folder.path()), {});
    std::optional<std::string> bytesBefore;
    // False for a folder, a pipe and a missing path. Reading the pipe here would block, as nothing
    // writes to it.
    if (std::filesystem::is_regular_file(target))
        bytesBefore = readBytes(target);
    // Arranged before the click, which does not return until the modal warning has been closed.
    auto box = captureNextMessageBox();
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit limit = saved;
    // Only the soft limit changes. The hard limit stays, so the process may raise the soft one
    // back to its saved value.
    limit.rlim_cur = row.sizeLimit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    m_form->Command2_Click();
    // The limit holds for the whole process, so it is restored before any assertion can leave the
    // test.
    setrlimit(RLIMIT_FSIZE, &saved);

    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->title, QStringLiteral("Tessolin"));
    EXPECT_EQ(box->icon, QMessageBox::Warning);
    EXPECT_EQ(box->buttons, QMessageBox::Ok);
    for (const std::string& part : row.messageParts)
        EXPECT_TRUE(box->text.contains(QString::fromStdString(part))) << box->text.toStdString();
    // The same count means that a failed save left no new file behind and removed none.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(m_folder.path()), {}), entriesBefore);
    if (bytesBefore) {
        EXPECT_EQ(readBytes(target), *bytesBefore);
    }
    expectWindowUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveOutputFails,
    testing::Values(FailureRow{"PathIsAFolder",
                        [](const TempFolder& f) {
                            std::filesystem::create_directory(f / "sub");
                            return f / "sub";
                        },
                        ScriptedAnswer{dialogs::SaveFileChosen, {}, u"sub", {}, {}, 0},
                        {"opened for appending: it is a folder, not a regular file",
                            "Nothing was written to it", "sub"}},
        FailureRow{"NamedPipeWithoutReader",
            [](const TempFolder& f) {
                // Opening a pipe for writing normally waits for a reader, so a save that simply
                // opened it would hang here.
                mkfifo((f / "pipe").c_str(), 0600);
                return f / "pipe";
            },
            ScriptedAnswer{dialogs::SaveFileChosen, {}, u"pipe", {}, {}, 0},
            {"it is a named pipe, not a regular file", "Nothing was written to it"}},
        FailureRow{"FileSizeLimitOnAnExistingFile",
            [](const TempFolder& f) {
                // These are 5 bytes, o, l, d, CR and LF, and the row's limit is 5, so the first
                // appended byte is already too many. The temporary stream closes the file at the
                // end of the statement.
                std::ofstream(f / "log.txt", std::ios::binary) << "old\r\n";
                return f / "log.txt";
            },
            ScriptedAnswer{dialogs::SaveFileChosen, {}, u"log.txt", {}, {}, 0},
            {"Writing the line failed", std::strerror(EFBIG),
                "The file's earlier content is unchanged."},
            5},
        FailureRow{"FileSizeLimitOnANewFile", [](const TempFolder& f) { return f / "new.txt"; },
            ScriptedAnswer{dialogs::SaveFileChosen, {}, u"new.txt", {}, {}, 0},
            {"Writing the line failed", std::strerror(EFBIG),
                "The empty file that this save had created was removed again."},
            0},
        FailureRow{"MissingFolder", [](const TempFolder& f) { return f / "gone" / "out.txt"; },
            ScriptedAnswer{dialogs::SaveFileChosen, {}, u"out.txt", {}, {}, 0},
            {"could not be created", std::strerror(ENOENT)}},
        FailureRow{"DialogFailed", [](const TempFolder& f) { return f / "x"; },
            ScriptedAnswer{2, {}, {}, {}, {}, 0xFFFF},
            {"dialog failed", "65535", "Nothing was saved"}},
        FailureRow{"PathTooLong", [](const TempFolder& f) { return f / "x"; },
            ScriptedAnswer{2, {}, {}, {}, {}, 0x3003}, {"too long", "Nothing was saved"}}),
    [](const testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// The whole road with the real dialog: the user types a name and the preview lands in that file.
TEST(SaveOutputWithQtDialog, TypedNameGetsThePreview)
{
    testApplication();
    TempFolder folder;
    Form1 form{Form1Services{nullptr, {}, std::make_shared<platform::QtSaveFilePlatform>()}};
    form.show();
    form.lblOutput()->setCaption(QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
    std::filesystem::path target = folder / "saved.txt";
    // The click below returns only after the dialog has closed, so the typing is queued beforehand
    // and runs inside the dialog's event loop.
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        // The dialog is not modal, so it is looked up among the visible top-level windows and not
        // as the active modal widget.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible())
                dialog = d;
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->isModal());
        // This is the object name that Qt's own file dialog gives its name box. A native system
        // dialog would have no such child.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // A whole path typed key by key would open the completer's popup, which takes the Enter.
        edit->setText(QString::fromStdString(target.string()));
        QTest::keyClick(edit, Qt::Key_Return);
    });

    QTest::mouseClick(form.Command2(), Qt::LeftButton);

    // The text is written in Windows-1252, one byte per character: é is E9 and € is 80. In UTF-8
    // they would take two and three bytes.
    EXPECT_EQ(readBytes(target), "caf\xE9 \x80\r\n");
}

} // namespace
