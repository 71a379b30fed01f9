// Opens a web address with the desktop's default handler; the window gets one at construction.
#pragma once

class QString;
class QWidget;

namespace platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Starts opening address on behalf of owner and returns at once; the outcome is not reported,
    // and a handler that can show a maximized window is asked to.
    virtual void open(QWidget* owner, const QString& address) = 0;
};

} // namespace platform
