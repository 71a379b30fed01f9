// The user's decimal separator, which Decode and the engine both read numbers with.
#pragma once

#include <QLocale>
#include <QString>

inline char16_t localeDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 ? char16_t(point.front().unicode()) : u'.';
}
