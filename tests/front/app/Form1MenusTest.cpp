// The context menus of Text1 and Text4: every command reachable from Text1, and the recent
// equations in Text4's.
#include "front/app/ExactTextEdit.h"
#include "front/app/FindEquationDialog.h"
#include "front/app/Form1.h"
#include "front/app/PreviewLabel.h"
#include "tests/front/app/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class Form1Menus : public testing::Test {
protected:
    Form1Menus()
    {
        testApplication();
        form = std::make_unique<Form1>(
            Form1Services{nullptr, script::defaultEngineFactory(), nullptr});
        form->show();
    }

    void decode(const QString& equation)
    {
        form->Text1()->setPlainText(QStringLiteral("73,106"));
        form->Text2()->setText(QStringLiteral(","));
        form->Text4()->setText(equation);
        form->Command1()->click();
    }

    // Opens `box`'s menu from the keyboard, as the menu key does, and answers the entries of its
    // submenu `title` ("(disabled)" when it is), after choosing the entry `choose` in it.
    QStringList submenu(ExactTextEdit* box, const QString& title, const QString& choose = {})
    {
        QStringList entries;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                if (!action->menu() || action->text() != title)
                    continue;
                if (!action->isEnabled())
                    entries << QStringLiteral("(disabled)");
                for (QAction* entry : action->menu()->actions()) {
                    if (entry->isSeparator())
                        continue;
                    entries << entry->text()
                                   .section(u'\t', 0, 0)
                                   .replace(QStringLiteral("&&"), QStringLiteral("&"));
                    if (entries.back() == choose)
                        chosen = entry;
                }
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        box->setFocus();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, box->caretRect().center(),
            box->mapToGlobal(box->caretRect().center()));
        QApplication::sendEvent(box, &event);
        QApplication::processEvents();
        return entries;
    }

    UnexpectedModalBoxGuard guard;
    std::unique_ptr<Form1> form;
};

// The preview takes no focus, so its entries are in Text1's menu too, and they work from there.
TEST_F(Form1Menus, Text1sMenuHoldsThePreviewsEntries)
{
    decode(QStringLiteral("%CHARCODE%-1"));
    QStringList preview;
    for (QAction* action : form->lblOutput()->actions())
        if (!action->isSeparator())
            preview << action->text();
    EXPECT_EQ(submenu(form->Text1(), QStringLiteral("Output preview")), preview);
    submenu(form->Text1(), QStringLiteral("Output preview"), QStringLiteral("Copy as hex"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("48 69"));
}

// Without a menu key: Shift+F10 opens a box's menu too.
TEST_F(Form1Menus, ShiftF10OpensTheMenu)
{
    for (ExactTextEdit* box : {form->Text1(), form->Text2(), form->Text4()}) {
        QString opened;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                opened = menu->actions().front()->text().section(u'\t', 0, 0);
                menu->close();
            }
        });
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F10, Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_EQ(opened, QStringLiteral("&Undo")) << box->objectName().toStdString();
    }
}

TEST_F(Form1Menus, RecentEquationsAreTheLastTenNewestFirstEachOnce)
{
    EXPECT_EQ(submenu(form->Text4(), QStringLiteral("Recent equations")),
        QStringList{QStringLiteral("(disabled)")});
    QStringList used;
    for (int k = 0; k < 12; ++k) {
        used.prepend(QStringLiteral("%CHARCODE%-1+%1").arg(k));
        decode(used.front());
    }
    decode(QStringLiteral("%CHARCODE%-1+5")); // used again: to the top, once
    used.removeAll(QStringLiteral("%CHARCODE%-1+5"));
    used.prepend(QStringLiteral("%CHARCODE%-1+5"));
    // Find equation's choice counts as used.
    FindEquationDialog* finder = form->findEquation();
    ASSERT_NE(finder, nullptr);
    emit finder->equationChosen(QStringLiteral("%CHARCODE% Xor 7 & \"\""), QStringLiteral(","));
    used.prepend(QStringLiteral("%CHARCODE% Xor 7 & \"\""));
    finder->close();

    used.resize(10);
    EXPECT_EQ(submenu(form->Text4(), QStringLiteral("Recent equations")), used);

    form->Text4()->setText(QStringLiteral("x"));
    submenu(form->Text4(), QStringLiteral("Recent equations"), used[3]);
    EXPECT_EQ(form->Text4()->text(), used[3]);
    form->Text4()->undo();
    EXPECT_EQ(form->Text4()->text(), QStringLiteral("x")) << "one step that Undo takes back";
}

} // namespace
