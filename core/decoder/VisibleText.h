// Text made readable on one line: control characters written as escapes, long text shortened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace decoder {

// \ as \\, LF \n, CR \r, tab \t, with `quotes` a double quote as \", and every other character
// that would not show as \xNN (C0 and C1 controls, DEL) or \uNNNN (the line and paragraph
// separators, a surrogate without its other half).
std::u16string escapeControls(std::u16string_view text, bool quotes = false);

// At most `limit` code units of `start`, escaped, in double quotes; "..." follows when the
// whole text, `wholeLength` code units long, is longer than what is shown.
std::u16string visibleText(std::u16string_view start, size_t wholeLength, size_t limit = 40);

} // namespace decoder
