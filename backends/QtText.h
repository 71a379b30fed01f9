// Our UTF-16 texts over a QString's characters, without a copy. Where a copy is made, Qt's own
// QString::toStdU16String and QString::fromStdU16String do it.
#pragma once

#include <QString>

#include <string_view>

namespace qttext {

// Valid while `text` lives unchanged.
inline std::u16string_view view(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

} // namespace qttext
