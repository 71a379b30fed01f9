// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

#include "core/extract/CodeArrays.h"

#include <algorithm>

namespace cli {

ExtractedRecords extractRecords(
    decoder::Decoder& decoder, std::u16string_view script, const decoder::StreamOptions& options)
{
    ExtractedRecords out;
    size_t line = 1;
    size_t counted = 0;
    for (const extract::CodeArray& array : extract::findCodeArrays(script)) {
        line += size_t(std::count(script.begin() + std::ptrdiff_t(counted),
            script.begin() + std::ptrdiff_t(array.begin), u'\n'));
        counted = array.begin;
        decoder::StreamOptions arrayOptions = options;
        arrayOptions.separatorOptional = true; // one code is an array too
        decoder::StreamDecoder stream(decoder, u",", arrayOptions);
        ExtractedRecord record;
        record.line = line;
        record.array = array;
        stream.finish(extract::joinCodes(array.codes, u","), record.text);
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
