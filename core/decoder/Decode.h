// Decode: the encoded text, the separator and the equation in; what the window must do out.
#pragma once

#include "base/engine/ScriptEngine.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace decoder {

enum class FocusTarget { None, Text2, Text4 };

// Applied by the window in this order: focus, then the modal message, then the caption.
struct DecodeResult {
    FocusTarget focus = FocusTarget::None;
    std::optional<std::u16string> message; // text of a "Tessolin" information box
    std::optional<std::u16string> caption; // the preview's new caption; nullopt leaves it as it is
};

struct DecodeOptions {
    char16_t decimalSeparator = u'.';
    // Called every few thousand elements (and every few evaluations) with the code units of
    // the encoded text done and their total; answering false cancels, and the result then
    // changes nothing.
    std::function<bool(size_t done, size_t total)> progress;
    // Set from another thread to cancel: a running evaluation stops within milliseconds, and the
    // result then changes nothing.
    const std::atomic<bool>* cancel = nullptr;
};

// The two message texts, and the one shown when the engine cannot be had.
std::u16string missingSeparatorMessage();
std::u16string missingTokenMessage();
std::u16string engineUnavailableMessage(const script::Error& error);

DecodeResult decode(std::u16string_view encoded, std::u16string_view separator,
    std::u16string_view equation, const script::EngineFactory& engines,
    const DecodeOptions& options = {});

} // namespace decoder
