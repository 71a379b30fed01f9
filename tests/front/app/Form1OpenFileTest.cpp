// Open file and a dropped file: the dialog's open operation, the file's text in Text1 exactly and
// as one undo step, and what the user is told when a file cannot be had.
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"
#include "tests/core/dialogs/ScriptedSaveFilePlatform.h"
#include "tests/core/output/textfile/TempFolder.h"
#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QLocale>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <unistd.h>

using testing_support::DialogCall;
using testing_support::ScriptedAnswer;
using testing_support::ScriptedSaveFilePlatform;
using testing_support::TempFolder;
using testing_support::writeBytes;
using namespace std::literals;

namespace {

class OpenFile : public testing::Test {
protected:
    OpenFile()
    {
        testApplication();
        m_form = std::make_unique<Form1>(
            Form1Services{nullptr, script::defaultEngineFactory(), m_platform});
        m_form->show();
        m_form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        m_form->Text1()->setPlainText(QStringLiteral("before"));
    }

    void choose(const std::filesystem::path& path)
    {
        m_platform->answers.push_back(ScriptedAnswer{
            dialogs::SaveFileChosen, path.u16string(), path.filename().u16string(), {}, {}, 0});
    }

    // The load runs on a thread of its own; the window keeps answering meanwhile.
    void waitForLoad()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_form->isLoadingFile(); }, 10000));
        QApplication::processEvents();
    }

    void drop(ExactTextEdit* box, const std::filesystem::path& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
        data.setText(QUrl::fromLocalFile(QString::fromStdString(path.string())).toString());
        const QPoint at = box->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &dropped);
    }

    QString text1() const { return m_form->Text1()->toPlainText(); }

    UnexpectedModalBoxGuard m_guard;
    TempFolder m_folder;
    std::shared_ptr<ScriptedSaveFilePlatform> m_platform =
        std::make_shared<ScriptedSaveFilePlatform>();
    std::unique_ptr<Form1> m_form;
};

TEST_F(OpenFile, CtrlOOpensTheChosenFileIntoText1AsOneUndoStep)
{
    // UTF-16 LE with its mark: "72,\0,105" CR LF and a euro sign, NUL kept.
    writeBytes(m_folder / "list.txt",
        "\xFF\xFE"
        "7\0"
        "2\0,\0\0\0,\0"
        "1\0"
        "0\0"
        "5\0\r\0\n\0\xAC\x20"s);
    choose(m_folder / "list.txt");

    QTest::keyClick(m_form->Text2(), Qt::Key_O, Qt::ControlModifier);
    waitForLoad();

    ASSERT_EQ(m_platform->calls, std::vector<DialogCall>{DialogCall::Open});
    EXPECT_EQ(m_platform->records[0].Flags, 0x1804) << "must exist, read-only box hidden";
    EXPECT_EQ(text1(), QString::fromStdU16String(u"72,\0,105\r\n\u20AC"s));
    EXPECT_EQ(m_form->Text1()->cursorPosition(), 0);
    EXPECT_EQ(m_form->Text1()->firstVisibleLine(), 0);
    m_form->Text1()->undo();
    EXPECT_EQ(text1(), QStringLiteral("before"));
}

TEST_F(OpenFile, ACancelledDialogChangesNothingAndAFailedOneSaysSo)
{
    m_form->openFile();
    EXPECT_EQ(text1(), QStringLiteral("before"));

    m_platform->answers.push_back(ScriptedAnswer{2, {}, {}, {}, {}, 0xFFFF});
    auto box = captureNextMessageBox();
    m_form->openFile();
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->text,
        QStringLiteral("The open-file dialog failed (error 65535).\n\nNothing was opened."));
    EXPECT_EQ(text1(), QStringLiteral("before"));
}

// Dropped from a file manager: the file's text replaces Text1's, as Open file does.
TEST_F(OpenFile, AFileDroppedOnText1ReplacesItsText)
{
    writeBytes(m_folder / "payload.vbs", "Chr(72) & Chr(105) ' \x80\xE9");
    drop(m_form->Text1(), m_folder / "payload.vbs");
    waitForLoad();
    EXPECT_EQ(text1(), QString::fromStdU16String(u"Chr(72) & Chr(105) ' \u20AC\u00E9"));
    m_form->Text1()->undo();
    EXPECT_EQ(text1(), QStringLiteral("before"));
}

TEST_F(OpenFile, AFileThatCannotBeOpenedIsToldWhyAndText1StaysAsItWas)
{
    std::filesystem::create_directory(m_folder / "folder");
    // Sparse: its size is refused before anything is read.
    {
        writeBytes(m_folder / "huge.txt", "");
        ASSERT_EQ(::truncate((m_folder / "huge.txt").c_str(), (off_t(1) << 30) + 1), 0);
    }
    writeBytes(m_folder / "locked.txt", "72");
    std::filesystem::permissions(m_folder / "locked.txt", std::filesystem::perms::none);
    struct Row {
        const char* name;
        std::filesystem::path path;
        QString says;
    };
    std::vector<Row> rows = {
        {"missing", m_folder / "missing.txt", QStringLiteral(": No such file or directory.")},
        {"a folder", m_folder / "folder", QStringLiteral(" is not a regular file")},
        {"too large", m_folder / "huge.txt",
            QStringLiteral(" is too large to open (%1 MB): files up to %2 MB can be opened.")
                .arg(QLocale().toString(1025), QLocale().toString(1024))},
    };
    if (::geteuid() != 0) // root reads it anyway
        rows.push_back(
            {"unreadable", m_folder / "locked.txt", QStringLiteral("Permission denied")});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto box = captureNextMessageBox();
        m_form->loadFile(QString::fromStdString(row.path.string()));
        waitForLoad();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->shown; }, 5000));
        EXPECT_TRUE(box->text.contains(QString::fromStdString(row.path.string())));
        EXPECT_TRUE(box->text.contains(row.says)) << box->text.toStdString();
        EXPECT_EQ(box->icon, QMessageBox::Warning);
        EXPECT_EQ(text1(), QStringLiteral("before"));
    }
}

} // namespace
