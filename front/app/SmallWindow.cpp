// The look the window's small windows share.
#include "front/app/SmallWindow.h"

#include <QWidget>

void giveSmallWindowLook(QWidget* window, const QWidget* mainWindow)
{
    // A window does not inherit its parent's font.
    if (mainWindow)
        window->setFont(mainWindow->window()->font());
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}
