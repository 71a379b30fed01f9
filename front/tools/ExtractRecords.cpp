// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

namespace cli {

ExtractedRecord extractRecord(decoder::Decoding& decoding, extract::CodeArray array)
{
    ExtractedRecord record;
    record.line = array.line;
    decoding.restart();
    record.decoded = decoding.finish(extract::joinCodes(array.codes, decoding.request().separator));
    record.array = std::move(array);
    return record;
}

} // namespace cli
