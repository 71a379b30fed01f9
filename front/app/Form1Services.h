// What the window is handed at construction: the back ends that touch the desktop or the platform.
#pragma once

#include "base/engine/ScriptEngine.h"

#include <chrono>
#include <memory>
#include <optional>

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
    // The user's decimal separator as the engine was given it; when not set, the window looks it
    // up once as it is made.
    std::optional<char16_t> decimalSeparator = std::nullopt;
    // How long a decode runs before its progress box shows; tests shorten it.
    std::chrono::milliseconds progressDelay{500};
};
