// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

#include "core/extract/CodeArrays.h"
#include "core/extract/LineCounter.h"

namespace cli {

ExtractedRecords extractRecords(const decoder::DecodeRequest& request, std::u16string_view script,
    const script::EngineFactory& engines)
{
    ExtractedRecords out;
    extract::LineCounter lines(script);
    for (const extract::CodeArray& array : extract::findCodeArrays(script)) {
        ExtractedRecord record;
        record.line = lines.lineAt(array.begin);
        record.decoded = decoder::Decoding::run(
            request, extract::joinCodes(array.codes, request.separator), engines);
        if (record.decoded.end != decoder::DecodeEnd::Done) {
            out.end = record.decoded.end;
            out.engineError = record.decoded.engineError;
            out.records.clear();
            return out;
        }
        out.records.push_back(std::move(record));
    }
    return out;
}

} // namespace cli
