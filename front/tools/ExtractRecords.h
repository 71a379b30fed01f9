// tessolin-decode --extract: every code array of a script decoded, one record each.
#pragma once

#include "core/decoder/Decoder.h"
#include "core/decoder/StreamDecoder.h"
#include "core/extract/CodeArrays.h"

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

struct ExtractedRecords {
    std::vector<ExtractedRecord> records; // in text order; empty when no array was found
    bool stopped = false;                 // the equation lacks the token
};

// Each array's codes go through `decoder` as the elements of one decode, so an equation applies
// to every code and element numbers count from 0 in each array.
ExtractedRecords extractRecords(decoder::Decoder& decoder, std::vector<extract::CodeArray> arrays,
    const decoder::StreamOptions& options);

} // namespace cli
