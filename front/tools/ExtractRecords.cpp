// tessolin-decode --extract: every code array of a script decoded, one record each.
#include "front/tools/ExtractRecords.h"

#include <algorithm>
#include <span>

namespace cli {

ArrayDecoder::ArrayDecoder(decoder::DecodeRequest request, const script::EngineFactory& engines) :
    m_request(std::move(request)), m_engines(engines)
{
}

ExtractedRecord ArrayDecoder::record(extract::CodeArray array, const TextSink& sink)
{
    ExtractedRecord record;
    record.line = array.line;
    if (!m_decoding || !m_decoding->restart())
        m_decoding = std::make_unique<decoder::Decoding>(m_request, m_engines);
    // Joined a piece at a time into one buffer kept for all the arrays: a long array is not
    // held twice more as text, and a short one costs no allocation.
    const size_t count = array.codeCount();
    std::vector<int64_t> read;
    for (size_t at = 0; at < count; at += kCodesAtOnce) {
        std::span<const int64_t> piece;
        if (array.manyCodes) {
            array.manyCodes->read(at, kCodesAtOnce, read);
            piece = read;
        } else {
            piece = std::span<const int64_t>(array.codes)
                        .subspan(at, std::min(kCodesAtOnce, count - at));
        }
        if (at > 0)
            m_joined += m_request.separator;
        extract::appendCodes(piece, m_request.separator, m_joined);
        if (at + kCodesAtOnce < count) {
            m_decoding->feed(m_joined);
            m_joined.clear();
            if (sink && !m_decoding->text().empty() && !sink(m_decoding->text()))
                break;
        }
    }
    record.decoded = m_decoding->finish(m_joined);
    m_joined.clear();
    record.array = std::move(array);
    return record;
}

} // namespace cli
