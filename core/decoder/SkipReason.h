// What the window's list of skipped elements and tessolin-decode --report say about each one.
#pragma once

#include "core/decoder/CharacterConversion.h"
#include "core/decoder/StreamDecoder.h"

#include <string>

namespace decoder {

// Why the element added nothing: "not a number", "outside 0 to 255", "error 11: Division by
// zero", ...
std::u16string skipReason(const SkippedElement& skipped, CodeRange range = CodeRange::Windows1252);

// The element's start, escaped and quoted, with "..." when it is longer.
std::u16string shownElement(const SkippedElement& skipped);

} // namespace decoder
