// Our own entries after the standard ones in the context menus of the window's text boxes.
#pragma once

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPoint;

// Adds `action` at the end of the box's context menu; call once per action, in menu order.
void addContextMenuAction(QLineEdit* box, QAction* action);
void addContextMenuAction(QPlainTextEdit* box, QAction* action);

// The menu the box shows for a right-click at `pos` (in the box's own coordinates for a line
// edit, its viewport's for a plain-text box); the caller owns it.
QMenu* contextMenuFor(QLineEdit* box, const QPoint& pos);
QMenu* contextMenuFor(QPlainTextEdit* box, const QPoint& pos);
