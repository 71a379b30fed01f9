// A piece of text made readable on one line: quoted, control characters written as escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace decoder {

// `start` in double quotes, with \n \r \t \" \\ and \xNN (\uNNNN beyond Latin-1) for the
// characters that would not show; "..." follows when the whole text, `wholeLength` code units
// long, is longer than `start`. At most `limit` code units of `start` are shown.
std::u16string visibleText(std::u16string_view start, size_t wholeLength, size_t limit = 40);

} // namespace decoder
