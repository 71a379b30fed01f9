// What the window's list of skipped elements and tessolin-decode --report say about each one.
#pragma once

#include "core/decoder/CharacterConversion.h"
#include "core/decoder/StreamDecoder.h"

#include <functional>
#include <string>

namespace decoder {

// Why the element added nothing: "not a number", "outside 0 to 255", "error 11: Division by
// zero", ...
std::u16string skipReason(const SkippedElement& skipped, CodeRange range = CodeRange::Windows1252);

// The element's start, escaped and quoted, with "..." when it is longer.
std::u16string shownElement(const SkippedElement& skipped);

// One line of the report and of the window's list: element 3 "abc": not a number
std::u16string skipLine(const SkippedElement& skipped, CodeRange range = CodeRange::Windows1252);

// How a count is written; plain digits when not given (the window groups them by locale).
using CountText = std::function<std::u16string(uint64_t)>;

// "4 of 10 elements skipped, 1 of them empty"; empty when nothing was skipped.
std::u16string skipSummary(const StreamSummary& summary, const CountText& count = {});

} // namespace decoder
