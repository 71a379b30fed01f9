// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

#include "core/extract/CodeArrays.h"

namespace cli {

std::optional<ExtractedRecord> extractRecord(
    decoder::Decoder& decoder, extract::CodeArray array, const decoder::StreamOptions& options)
{
    decoder::StreamOptions arrayOptions = options;
    arrayOptions.separatorOptional = true; // one code is an array too
    decoder::StreamDecoder stream(decoder, u",", arrayOptions);
    ExtractedRecord record;
    record.line = array.line;
    stream.finish(extract::joinCodes(array.codes, u","), record.text);
    if (stream.stopped())
        return std::nullopt;
    record.array = std::move(array);
    record.summary = stream.summary();
    return record;
}

} // namespace cli
