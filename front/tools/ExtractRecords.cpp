// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

namespace cli {

ExtractedRecords extractRecords(decoder::Decoding& decoding, std::vector<extract::CodeArray> arrays)
{
    ExtractedRecords out;
    out.records.reserve(arrays.size());
    for (extract::CodeArray& array : arrays) {
        decoding.restart();
        decoder::DecodeOutcome decoded =
            decoding.finish(extract::joinCodes(array.codes, decoding.request().separator));
        if (decoded.end != decoder::DecodeEnd::Done) {
            out.end = decoded.end;
            out.engineError = std::move(decoded.engineError);
            out.records.clear();
            return out;
        }
        const size_t line = array.line;
        out.records.push_back(
            {line, std::move(array), std::move(decoded.text), std::move(decoded.summary)});
    }
    return out;
}

} // namespace cli
