// Text1's "Decode in place": the script rewritten as one undo step, or a message and Text1 as it was.
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"

#include "tests/front/app/ContextMenus.h"
#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

// Shows a fresh Form1 for each test and watches for modal dialogs that no test arranged to
// capture.
class Form1RewriteTest : public ::testing::Test {
protected:
    Form1RewriteTest()
    {
        testApplication();
        Form1Services services;
        // A short delay lets the progress box appear while a large script is still being
        // rewritten.
        services.progressDelay = std::chrono::milliseconds(20);
        form = std::make_unique<Form1>(services);
        form->show();
    }

    void paste(const QString& script)
    {
        // Selecting everything first makes the insertion replace the whole text instead of adding
        // to it.
        form->Text1()->selectAll();
        form->Text1()->insertPlainText(script);
    }

    // Declared before the form, so it is destroyed after it and still watches while the form
    // closes.
    UnexpectedModalBoxGuard guard;
    std::unique_ptr<Form1> form;
};

TEST_F(Form1RewriteTest, TheScriptIsRewrittenAndOneUndoBringsItBack)
{
    // Decimal 72 is H, &H69 is 105 or i, and 30+3 is 33 or an exclamation mark, so the joined
    // calls become "Hi!". The accent, the surrogate pair and the CRLF pairs around them must
    // survive.
    const QString script = QStringLiteral(
        "' caf\u00e9 \U0001F600\r\nExecute Chr(72) & Chr(&H69) & _\r\n Chr(30+3)\r\n");
    paste(script);
    const QStringList entries =
        chooseFromContextMenu(form->Text1(), QStringLiteral("Decode in place"));
    EXPECT_TRUE(entries.contains(QStringLiteral("Extract codes")));
    EXPECT_EQ(form->Text1()->toPlainText(),
        QStringLiteral("' caf\u00e9 \U0001F600\r\nExecute \"Hi!\"\r\n"));
    QTest::keyClick(form->Text1(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Text1()->toPlainText(), script);
}

TEST_F(Form1RewriteTest, NothingToReplaceLeavesTextOneAndSaysSo)
{
    // Neither a bare number array nor Chr of a variable is an expression that gets replaced.
    const QString script = QStringLiteral("var a = [104, 116, 116, 112]; x = Chr(y)");
    paste(script);
    // Armed before the call, because the message box is modal; the guard stands back while a
    // capture is pending.
    auto box = captureNextMessageBox();
    form->decodeInPlace();
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->text,
        QStringLiteral("No character-code expression to decode was found in the encoded text."));
    EXPECT_EQ(form->Text1()->toPlainText(), script);
}

// A large script is rewritten off the window's thread: the progress box shows, and its Cancel
// leaves Text1 as it was.
TEST_F(Form1RewriteTest, CancelInTheProgressBoxLeavesTextOne)
{
    QString script;
    while (script.size() < (4 << 20))
        script += QStringLiteral("s = s & Chr(112) & Chr(111) & Chr(119) & Chr(&H65)\r\n");
    form->Text1()->setText(script);

    bool cancelled = false;
    QTimer timer;
    timer.setInterval(10);
    // Fires while decodeInPlace() is still running, so the box can be cancelled from inside the
    // call.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = form->findChild<QProgressDialog*>();
        if (box && box->isVisible() && !cancelled) {
            cancelled = true;
            box->cancel();
        }
    });
    timer.start();
    form->decodeInPlace();
    timer.stop();

    EXPECT_TRUE(cancelled);
    EXPECT_EQ(form->Text1()->toPlainText(), script);
    EXPECT_FALSE(form->Text1()->buffer().canUndo()) << "nothing was replaced";
}

} // namespace
