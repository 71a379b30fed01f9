// tessolin-decode --extract: every code array of a script decoded, one record each.
#pragma once

#include "core/decoder/Decoder.h"
#include "core/decoder/StreamDecoder.h"
#include "core/extract/CodeArrays.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct ExtractedRecord {
    size_t line = 0; // where the array starts, from 1
    extract::CodeArray array;
    std::u16string text;
    decoder::StreamSummary summary;
};

// One array's codes go through `decoder` as the elements of one decode, so an equation applies
// to every code and element numbers count from 0 in each array; nullopt when the equation lacks
// the token.
std::optional<ExtractedRecord> extractRecord(
    decoder::Decoder& decoder, extract::CodeArray array, const decoder::StreamOptions& options);

} // namespace cli
