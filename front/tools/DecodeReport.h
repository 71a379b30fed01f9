// tessolin-decode --report: what one input's decode saw and dropped, as lines for standard error.
#pragma once

#include "core/decoder/CharacterConversion.h"
#include "core/decoder/StreamDecoder.h"

#include <chrono>
#include <string>
#include <string_view>

namespace cli {

// "-" is named "(standard input)".
std::string inputName(std::string_view input);

// The summary line, then one line per skipped element kept ("  element 1 "300": outside 0 to
// 255"), and "  ..." when more were skipped than kept. No line break after the last line. A text
// whose separator is optional (an extracted array, one code included) is never "separator not
// found".
std::string decodeReport(std::string_view input, const decoder::StreamSummary& summary,
    decoder::CodeRange range = decoder::CodeRange::Windows1252, bool separatorOptional = false);

// "PROGRAM: INPUT: every element was skipped: REASON" when the input had non-empty elements and
// every one was skipped; empty otherwise (decoding to nothing is a result too).
std::string allSkippedNote(std::string_view input, const decoder::StreamSummary& summary,
    std::u16string_view commonReason);

// "PROGRAM: INPUT: elements are running out of the work budget, about N ms each".
std::string slowElementsNote(std::string_view input, std::chrono::milliseconds each);

} // namespace cli
