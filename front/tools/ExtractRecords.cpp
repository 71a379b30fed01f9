// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

#include "core/extract/CodeArrays.h"

namespace cli {

ExtractedRecords extractRecords(decoder::Decoder& decoder, std::vector<extract::CodeArray> arrays,
    const decoder::StreamOptions& options)
{
    ExtractedRecords out;
    for (extract::CodeArray& array : arrays) {
        decoder::StreamOptions arrayOptions = options;
        arrayOptions.separatorOptional = true; // one code is an array too
        decoder::StreamDecoder stream(decoder, u",", arrayOptions);
        ExtractedRecord record;
        record.line = array.line;
        stream.finish(extract::joinCodes(array.codes, u","), record.text);
        record.array = std::move(array);
        if (stream.stopped()) {
            out.stopped = true;
            out.records.clear();
            return out;
        }
        record.summary = stream.summary();
        out.records.push_back(std::move(record));
    }
    return out;
}

} // namespace cli
