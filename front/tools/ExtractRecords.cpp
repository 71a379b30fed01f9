// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

namespace cli {

ArrayDecoder::ArrayDecoder(decoder::DecodeRequest request, const script::EngineFactory& engines) :
    m_request(std::move(request)), m_engines(engines)
{
}

ExtractedRecord ArrayDecoder::record(extract::CodeArray array)
{
    ExtractedRecord record;
    record.line = array.line;
    const std::u16string text = extract::joinCodes(array.codes, m_request.separator);
    if (!m_decoding || !m_decoding->restart())
        m_decoding = std::make_unique<decoder::Decoding>(m_request, m_engines);
    record.decoded = m_decoding->finish(text);
    record.array = std::move(array);
    return record;
}

} // namespace cli
