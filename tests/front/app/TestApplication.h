// The QApplication that widget tests share: created on first use, kept until the process ends.
#pragma once

#include <QApplication>

inline QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "tessolin-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
