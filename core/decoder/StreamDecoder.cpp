// Decodes an encoded text that arrives in chunks, exactly as decode() would the whole text, in
// bounded memory, and says what it dropped.
#include "core/decoder/StreamDecoder.h"

#include "core/decoder/DirectScan.h"

#include <algorithm>

namespace decoder {

namespace {
constexpr size_t kDescribedBatch = 64;
}

StreamDecoder::StreamDecoder(
    Decoder& decoder, std::u16string_view separator, StreamOptions options) :
    m_decoder(decoder),
    m_separator(separator), m_search(m_separator), m_options(options)
{
    m_stopped = m_separator.empty();
}

void StreamDecoder::feed(std::u16string_view chunk, std::u16string& out)
{
    if (m_stopped || m_finished || chunk.empty())
        return;
    m_pending.append(chunk);
    consume(false, out);
}

void StreamDecoder::feedUtf8(std::string_view bytes, std::u16string& out)
{
    if (m_stopped || m_finished || bytes.empty())
        return;
    m_utf8.decode(bytes, m_pending);
    consume(false, out);
}

void StreamDecoder::finish(std::u16string& out)
{
    if (m_stopped || m_finished)
        return;
    m_utf8.finish(m_pending);
    consume(true, out);
    m_finished = true;
}

void StreamDecoder::consume(bool last, std::u16string& out)
{
    const size_t m = m_separator.size();
    const bool bulk = m == 1 && m_decoder.mode() == Mode::Direct;
    size_t start = 0;
    size_t searchFrom = m_searchFrom;
    for (;;) {
        if (bulk && m_droppedLength == 0) {
            start = bulkDirect(start, out);
            searchFrom = std::max(searchFrom, start);
        }
        const size_t at = m_search.find(m_pending, std::max(start, searchFrom));
        if (at == std::u16string_view::npos)
            break;
        m_summary.separatorFound = true;
        handleElement(std::u16string_view(m_pending).substr(start, at - start),
            m_droppedLength + (at - start), out);
        m_droppedLength = 0;
        if (m_stopped)
            return;
        start = at + m;
        searchFrom = start;
    }
    if (last) {
        if (m_summary.separatorFound) {
            const std::u16string_view rest = std::u16string_view(m_pending).substr(start);
            handleElement(rest, m_droppedLength + rest.size(), out);
        }
        m_pending.clear();
        return;
    }
    m_pending.erase(0, start);
    // Keep only what a separator could still start in; the element itself is already too long.
    if (m_pending.size() > m_options.maxElementLength + m) {
        const size_t drop = m_pending.size() - (m - 1);
        if (m_droppedLength == 0)
            m_droppedStart = m_pending.substr(0, kStartLength);
        m_droppedLength += drop;
        m_pending.erase(0, drop);
    }
    m_searchFrom = m_pending.size() >= m - 1 ? m_pending.size() - (m - 1) : 0;
}

// Short all-digit elements through the decoder's bulk scan, from `start` on; returns where the
// scan stopped. The scan does not say which elements it dropped, so while the summary still wants
// skipped elements it runs in small batches, and a batch that dropped one is decoded again
// element by element.
size_t StreamDecoder::bulkDirect(size_t start, std::u16string& out)
{
    const char16_t separator = m_separator.front();
    for (;;) {
        const bool describing = m_summary.firstSkipped.size() < m_options.keepSkipped;
        const size_t batch = describing ? kDescribedBatch : SIZE_MAX;
        const size_t before = out.size();
        size_t scanned = 0;
        const size_t end = scanDirect(m_pending, start, separator, out, batch, scanned);
        if (scanned == 0)
            return start;
        m_summary.separatorFound = true;
        const size_t appended = out.size() - before;
        if (describing && appended < scanned) {
            out.resize(before);
            const std::u16string_view text = m_pending;
            while (start < end) {
                const size_t at = text.find(separator, start);
                handleElement(text.substr(start, at - start), at - start, out);
                start = at + 1;
            }
        } else {
            m_summary.elements += scanned;
            m_summary.characters += appended;
            m_summary.skipped += scanned - appended;
            start = end;
        }
        if (scanned < batch)
            return start;
    }
}

void StreamDecoder::handleElement(std::u16string_view element, size_t length, std::u16string& out)
{
    const uint64_t index = m_summary.elements++;
    ElementOutcome outcome;
    std::u16string_view start = element.substr(0, kStartLength);
    if (length > m_options.maxElementLength) {
        // Too long to decode, yet still a non-empty element: without the token it stops.
        outcome = ElementOutcome(
            m_decoder.mode() == Mode::NeedsToken ? ElementStatus::Stop : ElementStatus::TooLong);
        if (length > element.size())
            start = m_droppedStart;
    } else {
        outcome = m_decoder.handle(element);
    }
    switch (outcome.status) {
    case ElementStatus::Appended:
        out.push_back(outcome.character);
        ++m_summary.characters;
        return;
    case ElementStatus::Stop: m_stopped = true; return;
    case ElementStatus::Empty:
        if (length == 0) {
            ++m_summary.empty;
            return;
        }
        outcome.status = ElementStatus::NotANumber;
        break;
    default: break;
    }
    ++m_summary.skipped;
    if (m_summary.firstSkipped.size() < m_options.keepSkipped)
        m_summary.firstSkipped.push_back(SkippedElement{index, std::u16string(start), length,
            outcome.status, outcome.errorNumber, std::u16string(outcome.errorDescription)});
}

} // namespace decoder
