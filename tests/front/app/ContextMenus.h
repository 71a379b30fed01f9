// Context menus in widget tests: right-click a widget, read the menu that opens, choose an entry.
#pragma once

#include "tests/front/app/TestApplication.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

// Right-clicks the middle of `target` and answers with the entries of the menu that opened
// (disabled ones marked so, separators left out), after choosing the entry whose text is
// `choose` if it is there and enabled. A menu that does not open answers nothing.
inline QStringList chooseFromContextMenu(QWidget* target, const QString& choose = {})
{
    testApplication();
    QStringList entries;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QString text = action->text().section(u'\t', 0, 0).remove(u'&');
            entries << text + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
            if (text == choose && action->isEnabled())
                chosen = action;
        }
        menu->close();
        // Triggered once the menu is gone, as a click on it would be.
        if (chosen)
            chosen->trigger();
    });
    const QPoint at = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
    return entries;
}
