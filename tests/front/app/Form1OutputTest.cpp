// The preview's context menu and Ctrl+Shift+C: the output reaches the clipboard whole.
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"

#include "tests/front/app/ContextMenus.h"
#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class Form1OutputTest : public ::testing::Test {
protected:
    Form1OutputTest()
    {
        testApplication();
        form = std::make_unique<Form1>(Form1Services{});
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    QStringList rightClickPreview(const QString& choose = {})
    {
        return chooseFromContextMenu(form->lblOutput(), choose);
    }

    UnexpectedModalBoxGuard guard;
    std::unique_ptr<Form1> form;
};

// NUL, a lone CR, other controls, a character beyond Latin-1, and more than the preview shows.
QString awkwardOutput()
{
    QString text = QStringLiteral("H");
    text += QChar(0);
    text += QStringLiteral("i\r\n\x01\x1b\t\x7f\r");
    text += QChar(0x20AC);
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    text += QChar(0);
    return text;
}

TEST_F(Form1OutputTest, CopyPutsTheWholeOutputOnTheClipboard)
{
    const QString output = awkwardOutput();
    form->lblOutput()->setCaption(output);
    ASSERT_LT(form->lblOutput()->visibleLines().join(QString()).size(), output.size());

    EXPECT_EQ(rightClickPreview(QStringLiteral("Copy")),
        QStringList({QStringLiteral("Copy"), QStringLiteral("Copy as hex")}));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied.size(), output.size());
    EXPECT_EQ(copied, output);
    EXPECT_EQ(form->lblOutput()->caption(), output);
}

TEST_F(Form1OutputTest, CopyAsHexGivesTheWindows1252Bytes)
{
    QString output = QStringLiteral("Hi");
    output += QChar(0);
    output += QChar(0x20AC);
    output += QStringLiteral("\r\n");
    form->lblOutput()->setCaption(output);
    rightClickPreview(QStringLiteral("Copy as hex"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("48 69 00 80 0D 0A"));
}

TEST_F(Form1OutputTest, CtrlShiftCCopiesFromEveryControl)
{
    const QString output = awkwardOutput();
    form->lblOutput()->setCaption(output);
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->Text1(), form->Text2(), form->Text4(), form->Command1(), form->Command2()}) {
        SCOPED_TRACE(control->objectName().toStdString());
        form->Text1()->setPlainText(QStringLiteral("72,105"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        control->setFocus();
        QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), output);
        EXPECT_EQ(form->Text1()->toPlainText(), QStringLiteral("72,105"));
    }
}

TEST_F(Form1OutputTest, WithNoOutputNothingIsCopied)
{
    EXPECT_EQ(rightClickPreview(QStringLiteral("Copy")),
        QStringList({QStringLiteral("Copy (disabled)"), QStringLiteral("Copy as hex (disabled)")}));
    QTest::keyClick(form->Text1(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(Form1OutputTest, ThePreviewStaysUnselectableAndTakesNoFocus)
{
    form->lblOutput()->setCaption(QStringLiteral("Hi"));
    form->Text2()->setFocus();
    QTest::mouseClick(form->lblOutput(), Qt::LeftButton);
    QTest::mouseDClick(form->lblOutput(), Qt::LeftButton);
    rightClickPreview();
    EXPECT_EQ(form->focusWidget(), form->Text2());
    EXPECT_EQ(form->lblOutput()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->lblOutput()->caption(), QStringLiteral("Hi"));
}

} // namespace
