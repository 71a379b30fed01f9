// File contents as bytes: our texts in Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace textfile {

// One '?' for each character (a surrogate pair counts as one) that has no byte.
std::string toWindows1252(std::u16string_view text);

// A line as the file holds it: the text in Windows-1252, then CR LF.
std::string lineRecord(std::u16string_view text);

} // namespace textfile
