// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

#include <algorithm>
#include <span>

namespace cli {

ArrayDecoder::ArrayDecoder(decoder::DecodeRequest request, const script::EngineFactory& engines) :
    m_request(std::move(request)), m_engines(engines)
{
}

ExtractedRecord ArrayDecoder::record(extract::CodeArray array)
{
    ExtractedRecord record;
    record.line = array.line;
    if (!m_decoding || !m_decoding->restart())
        m_decoding = std::make_unique<decoder::Decoding>(m_request, m_engines);
    // Joined a piece at a time into one buffer kept for all the arrays: a long array is not
    // held twice more as text, and a short one costs no allocation.
    const std::span<const int64_t> codes(array.codes);
    for (size_t at = 0; at < codes.size(); at += kCodesAtOnce) {
        if (at > 0)
            m_joined += m_request.separator;
        extract::appendCodes(codes.subspan(at, std::min(kCodesAtOnce, codes.size() - at)),
            m_request.separator, m_joined);
        if (at + kCodesAtOnce < codes.size()) {
            m_decoding->feed(m_joined);
            m_joined.clear();
        }
    }
    record.decoded = m_decoding->finish(m_joined);
    m_joined.clear();
    record.array = std::move(array);
    return record;
}

} // namespace cli
