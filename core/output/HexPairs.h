// The output text as the hex pairs of its Windows-1252 bytes, for "Copy as hex".
#pragma once

#include <string>
#include <string_view>

namespace output {

// "48 69 00": upper case, one space between pairs; the bytes Save Output would write, so a
// character without a byte (Decode never makes one) is the '?' byte 3F.
std::u16string hexPairs(std::u16string_view text);

} // namespace output
