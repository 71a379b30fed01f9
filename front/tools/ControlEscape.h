// Text made safe for one line of a terminal or a line-by-line reader: controls written as escapes.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// In UTF-8: \ as \\, LF \n, CR \r, tab \t, any other C0 or C1 control and DEL as \xNN, and
// with `quotes` a double quote as \".
std::string escapeControls(std::u16string_view text, bool quotes = false);

} // namespace cli
