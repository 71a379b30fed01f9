// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

namespace cli {

ExtractedRecord extractRecord(const decoder::DecodeRequest& request, extract::CodeArray array,
    const script::EngineFactory& engines)
{
    ExtractedRecord record;
    record.line = array.line;
    record.decoded = decoder::Decoding::run(
        request, extract::joinCodes(array.codes, request.separator), engines);
    record.array = std::move(array);
    return record;
}

} // namespace cli
