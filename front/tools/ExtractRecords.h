// tessolin-decode --extract: every code array of a script decoded, one record each.
#pragma once

#include "core/decoder/Decoding.h"
#include "core/extract/CodeArrays.h"

#include <functional>
#include <memory>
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

// Decodes the arrays of a script. One array is one decoding of `request` (made with
// decoder::arrayRequest), so an equation applies to every code and element numbers count from 0
// in each array; `decoded.end` is NoToken or NoEngine when it could not be decoded.
class ArrayDecoder {
public:
    ArrayDecoder(decoder::DecodeRequest request, const script::EngineFactory& engines);
    // Takes the text of a long array as it comes, and clears it; false stops the array.
    using TextSink = std::function<bool(std::u16string&)>;

    // `sink`, when given, takes the text of a long array as it is decoded; `decoded.text` then
    // holds only the rest.
    ExtractedRecord record(extract::CodeArray array, const TextSink& sink = {});

private:
    decoder::DecodeRequest m_request;
    const script::EngineFactory& m_engines;
    // Kept from one array to the next where it can restart: a script of many short arrays
    // otherwise spends most of its time making engines.
    std::unique_ptr<decoder::Decoding> m_decoding;
    // The outcome of an array in direct mode whose every code stands for a character; false
    // otherwise, `out` then to be replaced whole.
    bool directText(const std::vector<int64_t>& codes, decoder::DecodeOutcome& out) const;

    static constexpr size_t kCodesAtOnce = 16384;
    std::u16string m_joined; // the codes being fed
};

} // namespace cli
