// The look the window's small windows share: the main window's font, and a dialog's title bar
// (a close button, no maximise button).
#pragma once

class QWidget;

void giveSmallWindowLook(QWidget* window, const QWidget* mainWindow);
