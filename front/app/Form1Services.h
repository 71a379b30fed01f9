// What the window is handed at construction: the back ends that touch the desktop or the platform.
#pragma once

#include "base/engine/ScriptEngine.h"

#include <chrono>
#include <memory>

namespace platform {
class UrlOpener;
}
namespace dialogs {
class SaveFilePlatform;
}

struct Form1Services {
    std::shared_ptr<platform::UrlOpener> urlOpener;
    script::EngineFactory engineFactory;
    std::shared_ptr<dialogs::SaveFilePlatform> saveFilePlatform;
    // How long a decode runs before its progress box shows; tests shorten it.
    std::chrono::milliseconds progressDelay{500};
};
