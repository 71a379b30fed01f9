// Find equation in the real window: shortcut and context menus, the list, the choice into Text2
// and Text4, and cancelling.
#include "front/app/FindEquationDialog.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"

#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// The key finder is run in the real window on texts whose encoding the tests made themselves, so
// the right equation is known beforehand. A test encodes a sentence, fills Text1 and perhaps
// Text2, opens the dialog and waits until the search has ended before it reads the list. The
// list's columns are score, equation, preview and separator. Choosing a row writes the equation
// into Text4, and a Decode afterwards proves that the choice gives the sentence back.
constexpr char kPlain[] = "Hello analysts, this is a test of the key finder.";

// Sets just the engine factory and leaves the other services at their defaults.
Form1Services realEngine()
{
    Form1Services services;
    services.engineFactory = script::defaultEngineFactory();
    return services;
}

// Encodes ASCII text as decimal codes with `shift` added: Hello with shift 3 gives
// 75,104,111,111,114. The codes are joined as one list, so repeats have a comma between them and
// none follows the last.
QString codes(const char* text, int shift, int repeat = 1)
{
    QStringList out;
    for (int r = 0; r < repeat; ++r)
        for (const char* c = text; *c; ++c)
            out << QString::number(int(*c) + shift);
    return out.join(u',');
}

TEST(FindEquationDialog, ChosenEquationLandsInText4AndDecodes)
{
    UnexpectedModalBoxGuard guard;
    Form1 form(realEngine());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Text1()->setPlainText(codes(kPlain, 3));
    form.Text2()->setText(QStringLiteral(","));
    form.Text1()->setFocus();

    // Opens the dialog by its shortcut while Text1 has the focus, which shows that the text box
    // does not swallow the key. The dialog is then found as a child of the window.
    QTest::keyClick(form.Text1(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    auto* dialog = form.findChild<FindEquationDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The search runs on after the dialog opens, so the list can be read only once searching() is
    // false.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->searching(), 20000);
    ASSERT_GT(dialog->list()->topLevelItemCount(), 0);
    // The text was encoded by adding 3, so the equation that undoes it subtracts 3.
    EXPECT_EQ(dialog->list()->topLevelItem(0)->text(1), QStringLiteral("%CHARCODE% - 3"));
    EXPECT_EQ(dialog->list()->topLevelItem(0)->text(2), QString::fromLatin1(kPlain));
    // The same list as tessolin-decode --find-key prints: five rows by default, the best first,
    // each score with three decimals.
    EXPECT_EQ(dialog->list()->topLevelItem(0)->text(0), QStringLiteral("-2.352"));
    ASSERT_EQ(dialog->list()->topLevelItemCount(), 5);
    const QRegularExpression score(QStringLiteral("^-?[0-9]+\\.[0-9]{3}$"));
    QSet<QString> equations;
    for (int row = 0; row < dialog->list()->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = dialog->list()->topLevelItem(row);
        EXPECT_TRUE(score.match(item->text(0)).hasMatch()) << item->text(0).toStdString();
        // Scores are mostly negative and the higher one is better, so no row may exceed the one
        // above it. Equal scores are allowed, since the column is rounded to three decimals.
        if (row > 0) {
            EXPECT_LE(item->text(0).toDouble(),
                dialog->list()->topLevelItem(row - 1)->text(0).toDouble());
        }
        EXPECT_TRUE(item->text(1).contains(QStringLiteral("%CHARCODE%")));
        // The set drops duplicates, so its size of five shows that no equation is listed twice.
        equations.insert(item->text(1));
        EXPECT_EQ(item->text(3), QStringLiteral(","));
    }
    EXPECT_EQ(equations.size(), 5);

    dialog->useButton()->click();
    EXPECT_EQ(form.Text4()->text(), QStringLiteral("%CHARCODE% - 3"));
    form.Command1()->click();
    EXPECT_EQ(form.lblOutput()->caption(), QString::fromLatin1(kPlain));
}

// The window shows the decoded text as it is (the tool's column escapes it); a line break shows as
// the one-line boxes show it, so that the row stays one line.
TEST(FindEquationDialog, ThePreviewShowsTheTextAsItIs)
{
    UnexpectedModalBoxGuard guard;
    Form1 form(realEngine());
    form.show();
    // The CR LF in the middle becomes the codes 20 and 17. In the preview the pair must come out
    // as one paragraph mark, not two, and the backslashes must stay single.
    form.Text1()->setPlainText(codes("Set-Location C:\\Users\\analyst\r\nWrite-Host 'done'", 7));
    form.Text2()->setText(QStringLiteral(","));
    FindEquationDialog* dialog = form.findEquation();
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->searching(), 20000);
    ASSERT_GT(dialog->list()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog->list()->topLevelItem(0)->text(2).toStdString(),
        QStringLiteral("Set-Location C:\\Users\\analyst\u00B6Write-Host 'done'").toStdString());
    EXPECT_FALSE(dialog->list()->headerItem()->toolTip(0).isEmpty()) << "the Score column";
}

TEST(FindEquationDialog, WithText2EmptyTheChosenRowFillsBothBoxes)
{
    UnexpectedModalBoxGuard guard;
    Form1 form(realEngine());
    form.show();
    QStringList hex;
    // XORs each character with 0x41 and writes it as \x and two hex digits: H is 0x48 and becomes
    // \x09, where the zero fill keeps the width at two.
    for (const char* c = kPlain; *c; ++c)
        hex << QStringLiteral("\\x%1").arg(int(*c) ^ 0x41, 2, 16, QLatin1Char('0'));
    form.Text1()->setPlainText(hex.join(QString()));
    // Text2 is still empty, so the search has to work out the separator itself and report it in
    // the row.
    FindEquationDialog* dialog = form.findEquation();
    ASSERT_NE(dialog, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->searching(), 20000);
    ASSERT_GT(dialog->list()->topLevelItemCount(), 0);
    // The column shows the separator escaped, with its backslash doubled. Text2 receives the real
    // one below, with a single backslash.
    EXPECT_EQ(dialog->list()->topLevelItem(0)->text(3), QStringLiteral("\\\\x"));

    // Emits the signal a view sends when a row is activated, so this takes the other way to choose
    // a row, without the Use button.
    dialog->list()->itemActivated(dialog->list()->topLevelItem(0), 0);
    EXPECT_EQ(form.Text2()->text(), QStringLiteral("\\x"));
    // CLng with &H reads the element as hex and 65 is 0x41: 09 gives 9, and 9 Xor 65 is 72, the H.
    EXPECT_EQ(form.Text4()->text(), QStringLiteral("CLng(\"&H%CHARCODE%\") Xor 65"));
    form.Command1()->click();
    EXPECT_EQ(form.lblOutput()->caption(), QString::fromLatin1(kPlain));
}

TEST(FindEquationDialog, InBothContextMenusWithAShortcutNothingElseUses)
{
    Form1 form(realEngine());
    QAction* action = form.findEquationAction();
    // The menus hold the window's action without owning it, so deleting them leaves it in place.
    // They are declared after the form and go first.
    const std::unique_ptr<QMenu> text1(form.Text1()->createStandardContextMenu());
    const std::unique_ptr<QMenu> text2(form.Text2()->createStandardContextMenu());
    const std::unique_ptr<QMenu> text4(form.Text4()->createStandardContextMenu());
    // Compares the action object itself, so a second entry with the same label would not count.
    EXPECT_TRUE(text1->actions().contains(action));
    EXPECT_TRUE(text4->actions().contains(action));
    EXPECT_FALSE(text2->actions().contains(action));
    EXPECT_GT(text1->actions().size(), 3); // the standard entries stay

    const QKeySequence shortcut = action->shortcut();
    EXPECT_NE(shortcut, QKeySequence(QKeySequence::Find));
    // Walks the standard keys from the first real one to Cancel and asks for all their bindings on
    // the running platform, not just the primary one.
    for (int key = QKeySequence::HelpContents; key <= QKeySequence::Cancel; ++key)
        EXPECT_FALSE(QKeySequence::keyBindings(QKeySequence::StandardKey(key)).contains(shortcut))
            << "standard key " << key;
}

TEST(FindEquationDialog, CancelLeavesTheListEmpty)
{
    Form1 form(realEngine());
    // The sentence has 49 characters, so 4000 repeats give 196,000 codes, enough work for the
    // search to be still running when cancel() is called.
    form.Text1()->setPlainText(codes(kPlain, 7, 4000));
    form.Text2()->setText(QStringLiteral(","));
    FindEquationDialog* dialog = form.findEquation();
    ASSERT_NE(dialog, nullptr);
    dialog->cancel();
    // Cancelling is a request to a search in progress, so the test still waits for its end before
    // reading the list and the status.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->searching(), 20000);
    EXPECT_EQ(dialog->list()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog->status()->text(), QStringLiteral("Cancelled."));
    EXPECT_EQ(form.Text4()->text(), QStringLiteral("%CHARCODE%"));
}

} // namespace
