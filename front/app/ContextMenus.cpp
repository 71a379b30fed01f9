// Our own entries after the standard ones in the context menus of the window's text boxes.
#include "front/app/ContextMenus.h"

#include <QAction>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

#include <memory>

namespace {

// The extra actions of one box, kept as its child so that every caller appends to one list.
class ContextMenuExtras : public QObject {
public:
    explicit ContextMenuExtras(QObject* box) : QObject(box)
    {
        setObjectName(QStringLiteral("ContextMenuExtras"));
    }

    QList<QPointer<QAction>> actions;
};

ContextMenuExtras* extrasOf(QWidget* box)
{
    return box->findChild<ContextMenuExtras*>(
        QStringLiteral("ContextMenuExtras"), Qt::FindDirectChildrenOnly);
}

QMenu* withExtras(QWidget* box, QMenu* menu)
{
    if (ContextMenuExtras* extras = extrasOf(box)) {
        menu->addSeparator();
        for (const QPointer<QAction>& action : extras->actions)
            if (action)
                menu->addAction(action);
    }
    return menu;
}

// Returns true the first time, when the caller connects the menu.
bool append(QWidget* box, QAction* action)
{
    ContextMenuExtras* extras = extrasOf(box);
    const bool first = extras == nullptr;
    if (first) {
        extras = new ContextMenuExtras(box);
        box->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    extras->actions.append(action);
    return first;
}

} // namespace

QMenu* contextMenuFor(QLineEdit* box, const QPoint&)
{
    return withExtras(box, box->createStandardContextMenu());
}

QMenu* contextMenuFor(QPlainTextEdit* box, const QPoint& pos)
{
    return withExtras(box, box->createStandardContextMenu(pos));
}

void addContextMenuAction(QLineEdit* box, QAction* action)
{
    if (!append(box, action))
        return;
    QObject::connect(box, &QWidget::customContextMenuRequested, box, [box](const QPoint& pos) {
        const std::unique_ptr<QMenu> menu(contextMenuFor(box, pos));
        menu->exec(box->mapToGlobal(pos));
    });
}

void addContextMenuAction(QPlainTextEdit* box, QAction* action)
{
    if (!append(box, action))
        return;
    QObject::connect(box, &QWidget::customContextMenuRequested, box, [box](const QPoint& pos) {
        const std::unique_ptr<QMenu> menu(contextMenuFor(box, pos));
        menu->exec(box->viewport()->mapToGlobal(pos));
    });
}
