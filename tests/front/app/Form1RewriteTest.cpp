// Text1's "Decode in place": the script rewritten as one undo step, or a message and Text1 as it was.
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"

#include "tests/front/app/ContextMenus.h"
#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace {

class Form1RewriteTest : public ::testing::Test {
protected:
    Form1RewriteTest()
    {
        testApplication();
        form = std::make_unique<Form1>(Form1Services{});
        form->show();
    }

    void paste(const QString& script)
    {
        form->Text1()->selectAll();
        form->Text1()->insertPlainText(script);
    }

    UnexpectedModalBoxGuard guard;
    std::unique_ptr<Form1> form;
};

TEST_F(Form1RewriteTest, TheScriptIsRewrittenAndOneUndoBringsItBack)
{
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
    const QString script = QStringLiteral("var a = [104, 116, 116, 112]; x = Chr(y)");
    paste(script);
    auto box = captureNextMessageBox();
    form->decodeInPlace();
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->text,
        QStringLiteral("No character-code expression to decode was found in the encoded text."));
    EXPECT_EQ(form->Text1()->toPlainText(), script);
}

} // namespace
