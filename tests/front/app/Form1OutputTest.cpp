// The preview's context menu and Ctrl+Shift+C: the output reaches the clipboard whole.
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"
#include "front/app/SkippedElementsWindow.h"
#include "front/tools/DecodeReport.h"

#include "tests/core/decoder/FakeEngine.h"

#include "tests/front/app/ContextMenus.h"
#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// Fills the preview of a shown window, by a decode or by setting the caption, then copies through
// the context menu or Ctrl+Shift+C and compares the clipboard. The clipboard starts as "before",
// so a copy that did not happen can be told from one that did. Other tests follow a decode into
// the preview's tooltip and the window of skipped elements. That window stays open and must change
// with the next decode. The fake engine has answers for just two expressions, 720/10 and 720/8.
class Form1OutputTest : public ::testing::Test {
protected:
    Form1OutputTest()
    {
        testApplication();
        Form1Services services;
        services.engineFactory =
            decoder::testing::fakeEngines(std::make_shared<decoder::testing::EngineLog>(),
                decoder::testing::FakeEngineOptions({{u"720/10", script::Value::longValue(72)},
                    {u"720/8", script::Value::longValue(90)}}));
        form = std::make_unique<Form1>(services);
        form->show();
        form->activateWindow();
        // Key presses trigger shortcuts only in the active window. EXPECT and not ASSERT, since
        // ASSERT returns from the function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void decode(const QString& text, const QString& equation = QStringLiteral("%CHARCODE%"))
    {
        form->Text1()->setPlainText(text);
        form->Text2()->setText(QStringLiteral(","));
        form->Text4()->setText(equation);
        form->Command1()->click();
    }

    // Returns the menu's entries, with " (disabled)" after those that cannot be chosen. Without an
    // argument it only looks.
    QStringList rightClickPreview(const QString& choose = {})
    {
        return chooseFromContextMenu(form->lblOutput(), choose);
    }

    // Declared first so that it outlives the form.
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
    // Some thousands of characters in 400 lines, far more than the label has room for.
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    // A NUL at the very end would be lost if the text were ever handled as a C string or trimmed.
    text += QChar(0);
    return text;
}

TEST_F(Form1OutputTest, CopyPutsTheWholeOutputOnTheClipboard)
{
    const QString output = awkwardOutput();
    form->lblOutput()->setCaption(output);
    // The precondition of the test: only while the preview shows less than the output does an
    // equal clipboard prove that the whole was copied.
    ASSERT_LT(form->lblOutput()->visibleLines().join(QString()).size(), output.size());

    // One call both picks Copy and lists the entries. The skipped elements are disabled because
    // the caption was set without a decode.
    EXPECT_EQ(rightClickPreview(QStringLiteral("Copy")),
        QStringList({QStringLiteral("Copy"), QStringLiteral("Copy as hex"),
            QStringLiteral("Skipped elements\u2026 (disabled)")}));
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
    // The euro sign is the single byte 80 in Windows-1252, and the NUL and the line break are
    // written out like other bytes.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("48 69 00 80 0D 0A"));
}

TEST_F(Form1OutputTest, CtrlShiftCCopiesFromEveryControl)
{
    const QString output = awkwardOutput();
    form->lblOutput()->setCaption(output);
    // The text boxes handle copy keys themselves, so the shortcut is tried with the focus in each
    // control in turn.
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->Text1(), form->Text2(), form->Text4(), form->Command1(), form->Command2()}) {
        SCOPED_TRACE(control->objectName().toStdString());
        form->Text1()->setPlainText(QStringLiteral("72,105"));
        // Set back in each round, or the copy from the round before would let this one pass.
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
        QStringList({QStringLiteral("Copy (disabled)"), QStringLiteral("Copy as hex (disabled)"),
            QStringLiteral("Skipped elements\u2026 (disabled)")}));
    // The shortcut must be as dead as the disabled entries and not put an empty text on the
    // clipboard.
    QTest::keyClick(form->Text1(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(Form1OutputTest, ThePreviewStaysUnselectableAndTakesNoFocus)
{
    form->lblOutput()->setCaption(QStringLiteral("Hi"));
    // Focus sits in Text2 first, so a click that moved it would be noticed.
    form->Text2()->setFocus();
    QTest::mouseClick(form->lblOutput(), Qt::LeftButton);
    QTest::mouseDClick(form->lblOutput(), Qt::LeftButton);
    rightClickPreview();
    EXPECT_EQ(form->focusWidget(), form->Text2());
    EXPECT_EQ(form->lblOutput()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->lblOutput()->caption(), QStringLiteral("Hi"));
}

// Used both to choose the entry and to find it in the returned list, so it has to match the menu's
// text exactly, ellipsis included.
const QString kSkipped = QStringLiteral("Skipped elements\u2026");

TEST_F(Form1OutputTest, ATooltipCountsTheSkippedAndAWindowListsThemInTheReportsWords)
{
    const QString text = QStringLiteral("72,300,x,,105,\"a\tb\",") + QString(60, u'z');
    decode(text);
    EXPECT_EQ(form->lblOutput()->caption(), QStringLiteral("Hi"));
    EXPECT_EQ(form->lblOutput()->toolTip(),
        QStringLiteral("5 of 7 elements skipped, 1 of them empty, most for not a number"));
    EXPECT_TRUE(rightClickPreview(kSkipped).contains(kSkipped));

    SkippedElementsWindow* window = form->skippedElementsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->table()->model()->rowCount(), 4);
    const QStringList rows = [&] {
        QStringList out;
        for (int row = 0; row < window->table()->model()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells << window->table()->model()->index(row, column).data().toString();
            out << cells.join(u'|');
        }
        return out;
    }();
    EXPECT_EQ(rows,
        QStringList({QStringLiteral("1|\"300\"|outside 0 to 255"),
            QStringLiteral("2|\"x\"|not a number"),
            QStringLiteral("5|\"\\\"a\\tb\\\"\"|not a number"),
            QStringLiteral("6|\"") + QString(40, u'z') + QStringLiteral("\"...|not a number")}));

    // Copy gives what --report would say about the same decode, line for line.
    window->findChild<QPushButton*>(QStringLiteral("copy"))->click();
    decoder::StreamSummary summary;
    summary.separatorFound = true;
    summary.elements = 7;
    summary.characters = 2;
    summary.skipped = 4;
    summary.empty = 1;
    summary.firstSkipped = {{1, u"300", 3, decoder::ElementStatus::OutOfRange, 0, u""},
        {2, u"x", 1, decoder::ElementStatus::NotANumber, 0, u""},
        {5, u"\"a\tb\"", 5, decoder::ElementStatus::NotANumber, 0, u""},
        {6, std::u16string(40, u'z'), 60, decoder::ElementStatus::NotANumber, 0, u""}};
    QStringList reported = QString::fromStdString(cli::decodeReport("-", summary)).split(u'\n');
    reported.removeFirst();
    QStringList copied = QGuiApplication::clipboard()->text().split(u'\n');
    EXPECT_EQ(copied.takeFirst(), QStringLiteral("5 of 7 elements skipped, 1 of them empty"));
    EXPECT_EQ(copied.takeLast(), QString());
    for (QString& line : reported)
        line = line.trimmed();
    EXPECT_EQ(copied, reported);
}

TEST_F(Form1OutputTest, TheListFollowsTheNextDecodeAndIsDisabledWithNothingSkipped)
{
    decode(QStringLiteral("10,0,8"), QStringLiteral("720/%CHARCODE%"));
    EXPECT_EQ(form->lblOutput()->caption(), QStringLiteral("HZ"));
    EXPECT_EQ(form->lblOutput()->toolTip(),
        QStringLiteral("1 of 3 elements skipped, most for error 11: Division by zero"));
    rightClickPreview(kSkipped);
    ASSERT_NE(form->skippedElementsWindow(), nullptr);
    EXPECT_EQ(form->skippedElementsWindow()->table()->model()->index(0, 2).data().toString(),
        QStringLiteral("error 11: Division by zero"));

    decode(QStringLiteral("72,105"));
    EXPECT_EQ(form->lblOutput()->toolTip(), QString());
    EXPECT_EQ(form->skippedElementsWindow()->table()->model()->rowCount(), 0);
    EXPECT_EQ(
        form->skippedElementsWindow()->caption()->text(), QStringLiteral("Nothing was skipped."));
    EXPECT_TRUE(rightClickPreview().contains(kSkipped + QStringLiteral(" (disabled)")));

    decode(QStringLiteral("72,,105,"));
    EXPECT_EQ(
        form->lblOutput()->toolTip(), QStringLiteral("2 of 4 elements skipped, 2 of them empty"));
    EXPECT_TRUE(rightClickPreview().contains(kSkipped + QStringLiteral(" (disabled)")));
}

// Everything new lives in menus, a shortcut and windows of their own: the form keeps its eleven.
TEST_F(Form1OutputTest, TheFormGainsNoControl)
{
    decode(QStringLiteral("72,x,105"));
    // Opens the window first, so that it would be found below if it were a plain child of the
    // form.
    rightClickPreview(kSkipped);
    ASSERT_NE(form->skippedElementsWindow(), nullptr);
    EXPECT_TRUE(form->skippedElementsWindow()->isWindow());
    QStringList controls;
    // Direct children only, so the inner widgets of the text boxes do not count; isWindow() leaves
    // out windows and dialogs that the form merely owns.
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            controls << child->objectName();
    // Sorted, so that the order in which the controls were created does not matter.
    controls.sort();
    EXPECT_EQ(controls,
        QStringList({"Command1", "Command2", "Label1", "Label2", "Label3", "Label4", "Label5",
            "Text1", "Text2", "Text4", "lblOutput"}));
}

} // namespace

namespace {

// The tooltip names the most common reason, or that the separator was not there; counts are
// grouped by the user's locale.
TEST(Form1OutputToolTip, NamesTheMostCommonReasonOrTheMissingSeparator)
{
    UnexpectedModalBoxGuard guard;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Form1 form(Form1Services{nullptr, script::defaultEngineFactory(), nullptr});
    form.show();
    struct Row {
        const char* name;
        QString text;
        QString equation;
        QString tip;
    };
    const Row rows[] = {
        {"every element fails alike", QStringLiteral("1,2,3"), QStringLiteral("%CHARCODE%+"),
            QStringLiteral("3 of 3 elements skipped, most for error 1002: Syntax error")},
        {"the reason most share", QStringLiteral("72,300,x,y"), QStringLiteral("%CHARCODE%"),
            QStringLiteral("3 of 4 elements skipped, most for not a number")},
        {"separator not in the text", QStringLiteral("72"), QStringLiteral("%CHARCODE%"),
            QStringLiteral("The separator was not found in the encoded text.")},
        {"large counts grouped", QString(1233, u','), QStringLiteral("%CHARCODE%"),
            QStringLiteral("1,234 of 1,234 elements skipped, 1,234 of them empty")},
        {"nothing skipped", QStringLiteral("72,105"), QStringLiteral("%CHARCODE%"), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        form.Text1()->setPlainText(row.text);
        form.Text2()->setText(QStringLiteral(","));
        form.Text4()->setText(row.equation);
        form.Command1()->click();
        EXPECT_EQ(form.lblOutput()->toolTip(), row.tip);
    }
    // After the equation message nothing was decoded, and the tooltip says nothing.
    form.Text4()->setText(QStringLiteral("x"));
    auto box = captureNextMessageBox();
    form.Command1()->click();
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(form.lblOutput()->toolTip(), QString());
    QLocale::setDefault(QLocale::system());
}

} // namespace
