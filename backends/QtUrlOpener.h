// The URL opener over QDesktopServices.
#pragma once

#include "backends/UrlOpener.h"

namespace platform {

class QtUrlOpener final : public UrlOpener {
public:
    void open(QWidget* owner, const QString& address) override;
};

} // namespace platform
