// The window's text boxes as the user drives them: exact round trips through the clipboard, keys,
// mouse, context menu, input methods and accessibility.
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"

#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

namespace {

const QString kAstral = QString::fromUcs4(U"\U0001D11E");

class ExactTextEditTest : public ::testing::Test {
protected:
    ExactTextEditTest()
    {
        testApplication();
        form = std::make_unique<Form1>(
            Form1Services{nullptr, script::defaultEngineFactory(), nullptr});
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    std::vector<ExactTextEdit*> boxes() const
    {
        return {form->Text1(), form->Text2(), form->Text4()};
    }

    void paste(ExactTextEdit* box, const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }

    UnexpectedModalBoxGuard guard;
    std::unique_ptr<Form1> form;
};

TEST_F(ExactTextEditTest, EveryBoxGivesBackExactlyWhatWasPasted)
{
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"CR LF", "72\r\n105"},
        {"lone CR", "72\r105"},
        {"lone LF", "72\n105"},
        {"line and paragraph separators",
            "72\u2028"
            "105\u2029"},
        {"no-break space",
            "72\u00A0"
            "105"},
        {"tabs", "\t72\t105\t"},
        {"beyond the basic plane", kAstral + "72" + kAstral},
        {"mixed breaks in a row", "\r\r\n\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (ExactTextEdit* box : boxes()) {
            SCOPED_TRACE(box->objectName().toStdString());
            box->clear();
            paste(box, c.text);
            EXPECT_EQ(box->text(), c.text);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);
        }
    }
}

TEST_F(ExactTextEditTest, DecodeReadsPastedSeparatorsThatAreLineBreaksOrNoBreakSpaces)
{
    for (const QString& separator :
        {QString("\r\n"), QString("\r"), QString("\u2028"), QString("\u00A0")}) {
        SCOPED_TRACE(separator.toStdString());
        form->Text1()->clear();
        form->Text2()->clear();
        paste(form->Text1(), "72" + separator + "105");
        paste(form->Text2(), separator);
        form->Command1()->click();
        EXPECT_EQ(form->lblOutput()->caption(), "Hi");
    }
}

TEST_F(ExactTextEditTest, KeysStepOverCrLfAsOneCharacterAndEditAsUsersExpect)
{
    ExactTextEdit* box = form->Text1();
    box->setFocus();
    box->setPlainText("72\r\n105");
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Left);
    EXPECT_EQ(box->cursorPosition(), 4);
    QTest::keyClick(box, Qt::Key_Left);
    EXPECT_EQ(box->cursorPosition(), 2) << "CR LF is one step";
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "72105");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "72\r\n105");

    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(box->buffer().selectedText(), "72");
    QTest::keyClicks(box, "73");
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), "73\r\n10\n");
}

TEST_F(ExactTextEditTest, MouseClickPlacesTheCaretAndDoubleClickSelectsAWord)
{
    ExactTextEdit* box = form->Text1();
    box->setPlainText("72,105 abc\r\n33");
    const QRect second = box->characterRect(12);
    QTest::mouseClick(box, Qt::LeftButton, {}, second.center() + QPoint(second.width() / 2 + 1, 0));
    EXPECT_EQ(box->cursorPosition(), 13);
    const QRect inAbc = box->characterRect(8);
    QTest::mouseDClick(box, Qt::LeftButton, {}, inAbc.center());
    EXPECT_EQ(box->buffer().selectedText(), "abc");
}

TEST_F(ExactTextEditTest, LongLinesWrapAtTheBoxWidthAndTheViewFollowsTheCaret)
{
    ExactTextEdit* box = form->Text1();
    const QString text = QString("72,101,108,108,111,").repeated(400);
    box->setFocus();
    paste(box, text);
    TextWrap& wrap = box->wrap();
    ASSERT_GT(wrap.lineCount(), box->visibleLineCount());
    for (int i = 0; i + 1 < wrap.lineCount(); ++i)
        ASSERT_LE(wrap.xOf(i, wrap.line(i).end), wrap.width()) << "line " << i;
    EXPECT_TRUE(box->rect().contains(box->caretRect())) << "the caret stays in view at the end";
    EXPECT_GT(box->firstVisibleLine(), 0);
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(box->firstVisibleLine(), 0);
}

// Line numbers change with the wrap width: a wider box keeps showing the same text, and fills
// itself up to the end instead of showing the last line alone above blank ones.
TEST_F(ExactTextEditTest, ResizingKeepsTheViewOnItsTextAndFilledToTheEnd)
{
    ExactTextEdit* box = form->Text1();
    const QString text = QString("72,101,108,108,111,").repeated(400);
    box->setFocus();
    paste(box, text);
    const QSize narrow = box->size();
    box->resize(narrow.width() * 2, narrow.height() * 2);
    TextWrap& wrap = box->wrap();
    EXPECT_EQ(box->firstVisibleLine() + box->visibleLineCount(), wrap.lineCount())
        << "the caret at the end, the last line at the bottom";

    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    box->resize(narrow);
    for (int i = 0; i < 3 * box->visibleLineCount(); ++i)
        QTest::keyClick(box, Qt::Key_Down);
    const qsizetype top = wrap.line(box->firstVisibleLine()).start;
    box->resize(narrow.width() * 3 / 2, narrow.height());
    const TextWrap::Line first = wrap.line(box->firstVisibleLine());
    EXPECT_LE(first.start, top);
    EXPECT_GE(first.end, top) << "the text at the top stays at the top";
    EXPECT_TRUE(box->rect().contains(box->caretRect()));
}

// A paste over a longer text, and scrolling, never leave blank lines below while text lies above:
// the view follows the text, sideways in the one-line boxes too.
TEST_F(ExactTextEditTest, TheViewNeverShowsBlankSpaceWhileTextLiesBeyondIt)
{
    ExactTextEdit* box = form->Text1();
    QStringList ten;
    for (int i = 0; i < 10 * box->visibleLineCount(); ++i)
        ten << QString::number(i);
    paste(box, ten.join(u'\n'));
    ASSERT_GT(box->firstVisibleLine(), 0);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    paste(box, QStringLiteral("1\n2\n3"));
    EXPECT_EQ(box->firstVisibleLine(), 0) << "all three lines show, from the top";

    paste(box, ten.join(u'\n'));
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QWheelEvent down(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120 * 1000),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &down);
    EXPECT_EQ(box->firstVisibleLine() + box->visibleLineCount(), box->wrap().lineCount())
        << "scrolled down as far as the last line, at the bottom";

    ExactTextEdit* equation = form->Text4();
    equation->setFocus();
    QTest::keyClick(equation, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(equation, QStringLiteral("%CHARCODE% Xor ") + QString(200, u'7'));
    ASSERT_LT(equation->characterRect(0).left(), 0) << "the long equation scrolled sideways";
    QTest::keyClick(equation, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(equation, QStringLiteral("%CHARCODE%-1"));
    EXPECT_GE(equation->characterRect(0).left(), 0) << "the first character shows";
    EXPECT_TRUE(equation->rect().contains(equation->caretRect()));
}

// Records the rectangles a widget is asked to paint.
struct PaintRecorder : QObject {
    std::vector<QRect> rects;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

TEST_F(ExactTextEditTest, ACaretBlinkRepaintsOnlyTheCaret)
{
    ExactTextEdit* box = form->Text1();
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(40);
    box->setFocus();
    paste(box, QString("72,101,108,108,111,").repeated(2000));
    QApplication::processEvents();
    PaintRecorder recorder;
    box->installEventFilter(&recorder);
    QTest::qWait(200);
    box->removeEventFilter(&recorder);
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
    ASSERT_FALSE(recorder.rects.empty()) << "the caret never blinked";
    for (const QRect& r : recorder.rects)
        EXPECT_LE(r.width(), box->caretRect().width() + 2)
            << "a blink repainted more than the caret";
}

TEST_F(ExactTextEditTest, SingleLineBoxesShowABreakAsAMarkAndTypeNoLineBreak)
{
    ExactTextEdit* box = form->Text2();
    paste(box, "\r\n");
    const QRect mark = box->characterRect(0);
    EXPECT_GT(mark.width(), 0) << "the break takes room on the line";
    QTest::keyClick(box, Qt::Key_Left);
    EXPECT_EQ(box->cursorPosition(), 0) << "CR LF is one mark, one step";
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), "\r\n");
}

TEST_F(ExactTextEditTest, TheContextMenuHasTheStandardEntriesAndTakesTheWindowsOwn)
{
    ExactTextEdit* box = form->Text1();
    box->setPlainText("72,105");
    box->selectAll();
    QObject::connect(box, &ExactTextEdit::aboutToShowContextMenu, box,
        [](QMenu* menu) { menu->addAction(QStringLiteral("Extra entry")); });
    std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    QStringList entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            entries << action->text().section(u'\t', 0, 0);
    EXPECT_EQ(entries,
        (QStringList{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All",
            QStringLiteral("Open file\u2026"), "Extract codes", "Decode in place",
            QStringLiteral("Find equation\u2026"), "Output preview", "Extra entry"}));
    menu->actions()[3]->trigger(); // Cut
    EXPECT_EQ(box->text(), "");
    menu.reset(box->createStandardContextMenu());
    menu->actions()[0]->trigger(); // Undo
    EXPECT_EQ(box->text(), "72,105");
}

TEST_F(ExactTextEditTest, DroppedTextGoesInWhereItIsDroppedExactly)
{
    ExactTextEdit* box = form->Text1();
    box->setPlainText("72,105");
    QMimeData data;
    data.setText("\r\n33,");
    const QPointF at = box->characterRect(3).topLeft() + QPointF(0.5, 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
    EXPECT_EQ(box->text(), "72,\r\n33,105");
}

TEST_F(ExactTextEditTest, ReplacingAllTextIsOneStepForUndo)
{
    ExactTextEdit* box = form->Text1();
    box->setPlainText("72,105");
    box->replaceAllText("1\r\n2");
    EXPECT_EQ(box->text(), "1\r\n2");
    box->undo();
    EXPECT_EQ(box->text(), "72,105");
}

TEST_F(ExactTextEditTest, InputMethodsCommitIntoTheBoxAndAreAnswered)
{
    ExactTextEdit* box = form->Text1();
    box->setFocus();
    box->setPlainText("72,");
    box->setCursorPosition(3);
    QInputMethodEvent preedit("10", {});
    QApplication::sendEvent(box, &preedit);
    EXPECT_EQ(box->text(), "72,") << "the preedit text is not yet typed";
    QInputMethodEvent commit;
    commit.setCommitString("105");
    QApplication::sendEvent(box, &commit);
    EXPECT_EQ(box->text(), "72,105");
    EXPECT_EQ(box->inputMethodQuery(Qt::ImSurroundingText).toString(), "72,105");
    EXPECT_EQ(box->inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
    EXPECT_TRUE(box->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(ExactTextEditTest, AccessibilitySeesEditableText)
{
    ExactTextEdit* box = form->Text1();
    box->setPlainText("72\r\n105");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().multiLine);
    ASSERT_TRUE(iface->textInterface());
    EXPECT_EQ(iface->textInterface()->characterCount(), 7);
    EXPECT_EQ(iface->textInterface()->text(0, 4), "72\r\n");
    ASSERT_TRUE(iface->editableTextInterface());
    iface->editableTextInterface()->replaceText(0, 2, "73");
    EXPECT_EQ(box->text(), "73\r\n105");
}

TEST_F(ExactTextEditTest, AFocusedButtonAnswersEnterAndSpace)
{
    for (QPushButton* button : {form->Command1(), form->Command2()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
    }
    form->Text1()->setPlainText("72,105");
    form->Text2()->setText(",");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        form->lblOutput()->setCaption(QString());
        form->Command1()->setFocus();
        QTest::keyClick(form->Command1(), key);
        EXPECT_EQ(form->lblOutput()->caption(), "Hi") << "key " << key;
    }
}

} // namespace
