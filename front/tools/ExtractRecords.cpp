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
    if (!m_decoding)
        m_decoding = std::make_unique<decoder::Decoding>(m_request, m_engines);
    if (m_decoding->direct() && directText(array.codes, record.decoded)) {
        record.array = std::move(array);
        return record;
    }
    if (!m_decoding->restart())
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

// Direct mode turns each code into its character: a short array whose codes all stand for one is
// decoded here as the decoding would, without a decoding restarted for each of a million of them.
bool ArrayDecoder::directText(const std::vector<int64_t>& codes, decoder::DecodeOutcome& out) const
{
    if (codes.empty() || codes.size() > kCodesAtOnce)
        return false;
    std::u16string& text = out.text;
    for (const int64_t code : codes) {
        if (code < 0 || code > 0x10FFFF)
            return false;
        if (m_request.range == decoder::CodeRange::Windows1252) {
            const std::optional<char16_t> c = decoder::codeToCharacter(int32_t(code));
            if (!c)
                return false;
            text.push_back(*c);
        } else {
            const std::optional<decoder::Utf16Units> units = decoder::codeToUnicode(int32_t(code));
            if (!units)
                return false;
            text.push_back(units->first);
            if (units->second != 0)
                text.push_back(units->second);
        }
    }
    out.summary.separatorFound = codes.size() > 1;
    out.summary.elements = codes.size();
    out.summary.characters = codes.size();
    return true;
}

} // namespace cli
