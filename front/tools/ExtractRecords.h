// tessolin-decode --extract: every code array of a script decoded, one record each.
#pragma once

#include "core/decoder/Decoding.h"
#include "core/extract/CodeArrays.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct ExtractedRecord {
    size_t line = 0; // where the array starts, from 1
    extract::CodeArray array;
    decoder::DecodeOutcome decoded;
};

// One array is one text of `decoding` (made from decoder::arrayRequest, once per input, so that
// its arrays share one engine and cache), so an equation applies to every code and element numbers
// count from 0 in each array; `decoded.end` is NoToken or NoEngine when it could not be decoded.
ExtractedRecord extractRecord(decoder::Decoding& decoding, extract::CodeArray array);

} // namespace cli
