// A text property that may never have been set: the null text, distinct from the empty text.
#pragma once

#include <optional>
#include <string>

namespace dialogs {

using NullableText = std::optional<std::u16string>;

inline std::u16string textOrEmpty(const NullableText& text)
{
    return text ? *text : std::u16string();
}

} // namespace dialogs
