// A text written as a string literal of one language, with that language's escapes.
#pragma once

#include "core/rewrite/Rewrite.h"

#include <optional>
#include <string>
#include <string_view>

namespace rewrite {

inline bool isPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Whether a literal of `language` can hold the character: every one in JavaScript, Python and
// PHP; printable ones in VBScript and SQL; those and NUL, tab, LF and CR in PowerShell.
bool literalHolds(Language language, unsigned char c);

// `text` (one byte per character, 0 to 255) as a literal; `quote` is the file's quote for
// JavaScript and Python. Nullopt when some character cannot be written.
std::optional<std::string> writeLiteral(Language language, std::string_view text, char quote);

} // namespace rewrite
