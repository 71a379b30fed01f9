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
    std::u16string text;
    decoder::StreamSummary summary;
};

struct ExtractedRecords {
    std::vector<ExtractedRecord> records; // in text order; empty when no array was found
    // NoToken or NoEngine when an array could not be decoded (then there are no records), else
    // Done.
    decoder::DecodeEnd end = decoder::DecodeEnd::Done;
    std::optional<script::Error> engineError;
};

// Each array is one text of `decoding` (made from decoder::arrayRequest, once per input), so an
// equation applies to every code and element numbers count from 0 in each array.
ExtractedRecords extractRecords(
    decoder::Decoding& decoding, std::vector<extract::CodeArray> arrays);

} // namespace cli
