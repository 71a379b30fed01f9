// Direct mode's inner loop for a one-character separator: short plain elements in bulk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace decoder {

// Decodes, from `pos` on, the elements of optional spaces and one to four ASCII digits that a
// separator follows, appending their characters to `out`, and stops before the first element of
// any other shape (which the caller decodes the ordinary way), near the end of the text, or after
// `maxElements`.
// Returns the position after the last element taken and counts the elements in `elements`.
size_t scanDirect(std::u16string_view text, size_t pos, char16_t separator, std::u16string& out,
    size_t maxElements, size_t& elements);

// Every value of one to four digits indexes the table of scanTabled.
inline constexpr size_t kTabledDigits = 4;
inline constexpr size_t kTabledCodes = 10000;

// The same for elements of one to four ASCII digits alone, each appending `characters[value]` (0
// there: the scan stops before that element).
size_t scanTabled(std::u16string_view text, size_t pos, char16_t separator,
    const uint32_t* characters, std::u16string& out, size_t maxElements, size_t& elements);

} // namespace decoder
