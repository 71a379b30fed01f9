// Direct mode's inner loop for a one-character separator: short plain elements in bulk.
#pragma once

#include <cstddef>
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

} // namespace decoder
