// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

namespace cli {

ExtractedRecords extractRecords(const decoder::DecodeRequest& request,
    std::vector<extract::CodeArray> arrays, const script::EngineFactory& engines)
{
    ExtractedRecords out;
    for (extract::CodeArray& array : arrays) {
        ExtractedRecord record;
        record.line = array.line;
        record.decoded = decoder::Decoding::run(
            request, extract::joinCodes(array.codes, request.separator), engines);
        if (record.decoded.end != decoder::DecodeEnd::Done) {
            out.end = record.decoded.end;
            out.engineError = record.decoded.engineError;
            out.records.clear();
            return out;
        }
        record.array = std::move(array);
        out.records.push_back(std::move(record));
    }
    return out;
}

} // namespace cli
