// The URL opener over QDesktopServices.
#include "backends/QtUrlOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace platform {

void QtUrlOpener::open(QWidget*, const QString& address)
{
    // The desktop's handler (xdg-open and the like) is started detached, so this does not wait
    // for the page; it has no notion of an owner window or of a maximized request.
    QDesktopServices::openUrl(QUrl(address));
}

} // namespace platform
