// Decodes an encoded text that arrives in chunks, exactly as decode() would the whole text, in
// bounded memory, and says what it dropped.
#include "core/decoder/StreamDecoder.h"

#include "core/decoder/DirectScan.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace decoder {

namespace {
constexpr size_t kDescribedBatch = 64;
constexpr size_t kProgressElements = 4096;
constexpr uint64_t kProgressEvaluations = 8;
constexpr size_t kNarrowLead = 4;
// Elements evaluated in one call of the engine by the bulk evaluation.
constexpr size_t kEachBatch = 128;

constexpr size_t kMaxDigits = Decoder::kEachDigits;

// By number of digits, the weight of each: an element's value is the sum of its digits times
// these, and the units after its digits weigh nothing, so that they may be read too.
constexpr std::array<std::array<uint32_t, kMaxDigits>, kMaxDigits + 1> kDigitWeights = [] {
    std::array<std::array<uint32_t, kMaxDigits>, kMaxDigits + 1> weights{};
    for (size_t count = 1; count <= kMaxDigits; ++count) {
        uint32_t weight = 1;
        for (size_t i = count; i-- > 0;) {
            weights[count][i] = weight;
            weight *= 10;
        }
    }
    return weights;
}();

// The positions of the separator from `from` on, at most `max`, into `found`; stops early after a
// stretch without one longer than an element of digits could be. Where SSE2 is there, eight units
// are looked at together: the elements' positions are then known before their digits are read,
// so that reading one element does not wait on the one before.
size_t findSeparators(
    std::u16string_view text, size_t from, char16_t separator, size_t* found, size_t max)
{
    size_t count = 0, i = from;
    size_t elementStart = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(int16_t(separator));
    for (; count < max && text.size() - i >= 8; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        auto mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted))) & 0x5555u;
        for (; mask != 0 && count < max; mask &= mask - 1) {
            const size_t at = i + size_t(std::countr_zero(mask)) / 2;
            found[count++] = at;
            elementStart = at + 1;
        }
        if (i + 8 - elementStart > kMaxDigits)
            return count;
    }
#endif
    for (; count < max && i < text.size() && i - elementStart <= kMaxDigits; ++i) {
        if (text[i] == separator) {
            found[count++] = i;
            elementStart = i + 1;
        }
    }
    return count;
}

// Whether text[from, from + length) is one to kMaxDigits ASCII digits, and their value. Without a
// branch per digit where nine units are there to read: elements of varying length would have the
// branch predictor guess wrong at every one, which costs more than the digits.
inline bool plainDigits(std::u16string_view text, size_t from, size_t length, uint32_t& value)
{
    if (length - 1 >= kMaxDigits)
        return false;
#if defined(__SSE2__)
    if (text.size() - from >= kMaxDigits) {
        const char16_t* p = text.data() + from;
        // Digits are the units whose distance from '0', taken as unsigned, is below 10.
        const __m128i offsets =
            _mm_xor_si128(_mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                              _mm_set1_epi16(u'0')),
                _mm_set1_epi16(int16_t(0x8000)));
        const __m128i isDigit = _mm_cmplt_epi16(offsets, _mm_set1_epi16(int16_t(0x800A)));
        // One bit a unit.
        auto digits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(isDigit, _mm_setzero_si128())));
        if (script::isDecimalDigit(p[8]))
            digits |= 0x100u;
        const unsigned need = (1u << length) - 1;
        const std::array<uint32_t, kMaxDigits>& w = kDigitWeights[length];
        uint32_t sum = 0;
        for (size_t i = 0; i < kMaxDigits; ++i)
            sum += uint32_t(p[i] - u'0') * w[i];
        value = sum;
        return (digits & need) == need;
    }
#endif
    uint32_t sum = 0;
    for (size_t i = from; i < from + length; ++i) {
        if (!script::isDecimalDigit(text[i]))
            return false;
        sum = sum * 10 + uint32_t(text[i] - u'0');
    }
    value = sum;
    return true;
}

} // namespace

StreamDecoder::StreamDecoder(
    Decoder& decoder, std::u16string_view separator, StreamOptions options) :
    m_decoder(decoder),
    m_separator(separator), m_search(m_separator), m_options(std::move(options)),
    m_reportsProgress(m_options.cancel != nullptr), m_untilProgress(kProgressElements)
{
    m_stopped = m_separator.empty();
    if (m_decoder.mode() == Mode::Direct && !m_options.codes &&
        m_options.maxElementLength >= kWideElement)
        m_wide = wideSeparator(m_separator, m_options.scan);
    if (m_wide)
        m_wide->unicode = m_decoder.codeRange() == CodeRange::Unicode;
    if (m_decoder.mode() == Mode::Evaluate && !m_options.codes &&
        m_options.maxElementLength >= kTabledDigits && m_separator.size() == 1)
        m_tabledWide = wideSeparator(m_separator, m_options.scan);
    m_wideBytes = m_wide.has_value() || m_tabledWide.has_value();
    // The decoder may have decoded other texts before (Decoding::restart).
    m_lastEvaluations = m_decoder.evaluations();
    m_budgetsSeen = m_decoder.budgetsSpent();
}

void StreamDecoder::feed(std::u16string_view chunk, std::u16string& out)
{
    if (!open() || chunk.empty())
        return;
    if (m_pending.empty()) {
        consume(chunk, false, out);
    } else {
        m_pending.append(chunk);
        consume(m_pending, false, out);
    }
    publish(m_consumed);
}

void StreamDecoder::feedUtf8(std::string_view bytes, std::u16string& out)
{
    if (!open() || bytes.empty())
        return;
    // An equation's elements are taken as bytes only once its table serves some.
    if (m_wideBytes && (m_wide || m_decoder.tabledCharacters()))
        feedBytes(bytes, out);
    else
        feedOrdinary(bytes, out);
    publish(m_consumed);
}

void StreamDecoder::feedOrdinary(std::string_view bytes, std::u16string& out)
{
    m_utf8.decode(bytes, m_pending);
    consume(m_pending, false, out);
}

// Runs of short plain elements are scanned as the bytes they are, not converted first. Each other
// element, and what a chunk begins with, goes the ordinary way up to and with its separator, which
// is ASCII and so never inside a character of more bytes.
void StreamDecoder::feedBytes(std::string_view bytes, std::u16string& out)
{
    const WideSeparator& wide = m_wide ? *m_wide : *m_tabledWide;
    const char units[2] = {wide.first, wide.second};
    const std::string_view separator(units, wide.length);
    size_t at = 0;
    while (at < bytes.size() && open()) {
        if (m_pending.empty() && m_droppedLength == 0 && m_utf8.idle()) {
            size_t redoTo = 0;
            size_t end = at;
            if (m_wide)
                end = bulkDirect(bytes, at, at, out, redoTo);
            else if (m_decoder.tabledCharacters())
                end = bulkTabled(bytes, at, at, out);
            m_consumed += end - at;
            if (m_cancelled)
                return;
            if (redoTo > end) {
                feedOrdinary(bytes.substr(end, redoTo - end), out);
                at = redoTo;
                continue;
            }
            if (end > at) {
                m_bytesBackoff.took();
                at = end;
                continue;
            }
            m_bytesBackoff.missed();
        }
        // More goes the ordinary way after each miss in a row: over elements of other shapes
        // the scan would only cost.
        const size_t from = std::min(bytes.size(), at + (size_t(4) << m_bytesBackoff.misses));
        const size_t found = bytes.find(separator, from);
        if (found == std::string_view::npos)
            return feedOrdinary(bytes.substr(at), out);
        feedOrdinary(bytes.substr(at, found + separator.size() - at), out);
        at = found + separator.size();
    }
}

void StreamDecoder::finish(std::u16string_view lastChunk, std::u16string& out)
{
    if (!open())
        return;
    m_utf8.finish(m_pending);
    if (m_pending.empty()) {
        consume(lastChunk, true, out);
    } else {
        const size_t pending = m_pending.size();
        m_pending.append(lastChunk);
        consume(m_pending, true, out);
        m_consumed += pending;
    }
    m_finished = true;
    publish(m_consumed + lastChunk.size());
}

// The hot path: an element that adds a character. Everything else is settled out of line.
// Without the forced inlining GCC leaves a call per element in the loop, a tenth of its time.
template <Mode M, bool Codes>
[[gnu::always_inline]] inline void StreamDecoder::handleElement(
    std::u16string_view element, size_t length, std::u16string& out)
{
    if constexpr (Codes)
        return readCode(element, length);
    if (length > m_options.maxElementLength) [[unlikely]]
        return settle(ElementOutcome(ElementStatus::TooLong), element, length);
    const ElementOutcome outcome = [&] {
        if constexpr (M == Mode::Direct)
            return m_decoder.handleDirect(element);
        else if constexpr (M == Mode::Evaluate)
            return m_decoder.handleEvaluate(element, m_summary.elements);
        else
            return m_decoder.handle(element, m_summary.elements);
    }();
    if (outcome.status != ElementStatus::Appended) [[unlikely]]
        return settle(outcome, element, length);
    ++m_summary.elements;
    out.push_back(outcome.character);
    if (outcome.low != 0) [[unlikely]]
        out.push_back(outcome.low);
}

// The elements read for their numbers: counted as a decode would count them, one character for
// each that holds a number.
void StreamDecoder::readCode(std::u16string_view element, size_t length)
{
    const uint64_t index = m_summary.elements++;
    if (length == 0 || (length == element.size() && isBlankElement(element))) {
        ++m_summary.empty;
        return;
    }
    std::optional<int64_t> code;
    if (length <= m_options.maxElementLength) {
        if (m_options.readCode) {
            code = m_options.readCode(element);
        } else if (const CodeResult direct = m_decoder.codeOf(element); direct.ok()) {
            code = direct.code;
        }
    }
    if (!code) {
        ++m_summary.skipped;
        return;
    }
    m_options.codes->push_back({index, *code});
    m_full = m_options.codes->size() >= m_options.maxCodes;
}

void StreamDecoder::countReason(const ElementOutcome& outcome, size_t length, uint64_t count)
{
    for (Reason& reason : m_reasons) {
        if (reason.first.status == outcome.status &&
            reason.first.errorNumber == outcome.errorNumber) {
            reason.count += count;
            return;
        }
    }
    if (m_reasons.size() < kMaxReasons)
        m_reasons.push_back({SkippedElement{0, {}, length, outcome.status, outcome.errorNumber,
                                 std::u16string(outcome.errorDescription)},
            count});
}

const SkippedElement* StreamDecoder::mostCommonSkip() const
{
    const Reason* best = nullptr;
    for (const Reason& reason : m_reasons) {
        if (!best || reason.count > best->count)
            best = &reason;
    }
    return best ? &best->first : nullptr;
}

// Every element that adds no character ends here, with its number and the reason.
void StreamDecoder::settle(ElementOutcome outcome, std::u16string_view element, size_t length)
{
    const uint64_t index = m_summary.elements++;
    std::u16string_view start = element.substr(0, kStartLength);
    if (length > m_options.maxElementLength) {
        // Too long to decode, yet still a non-empty element: without the token it stops.
        outcome = ElementOutcome(
            m_decoder.mode() == Mode::NeedsToken ? ElementStatus::Stop : ElementStatus::TooLong);
        if (length > element.size())
            start = m_droppedStart;
    }
    switch (outcome.status) {
    case ElementStatus::Stop:
        m_stopped = true;
        m_stoppedBy = 1;
        return;
    case ElementStatus::Empty: ++m_summary.empty; return;
    default: break;
    }
    ++m_summary.skipped;
    countReason(outcome, length, 1);
    // Only an evaluation that ran, not an outcome recalled for a repeated element, took long.
    if (outcome.status == ElementStatus::OutOfWork && m_decoder.budgetsSpent() != m_budgetsSeen) {
        m_budgetsSeen = m_decoder.budgetsSpent();
        spentTheBudget();
    }
    if (m_summary.firstSkipped.size() < m_options.keepSkipped)
        m_summary.firstSkipped.push_back(SkippedElement{index, std::u16string(start), length,
            outcome.status, outcome.errorNumber, std::u16string(outcome.errorDescription)});
}

void StreamDecoder::spentTheBudget()
{
    using namespace std::chrono;
    const steady_clock::time_point now = steady_clock::now();
    const uint64_t count = m_slowCount.load(std::memory_order_relaxed) + 1;
    if (count == 1)
        m_firstSlow = now;
    else
        m_slowEachMs.store(
            duration_cast<milliseconds>(now - m_firstSlow).count() / int64_t(count - 1),
            std::memory_order_relaxed);
    m_slowCount.store(count, std::memory_order_relaxed);
    m_summary.outOfWork = count;
    if (count == kSlowNotice && m_options.slowElements)
        m_options.slowElements(slowElements());
}

bool StreamDecoder::report(size_t at)
{
    m_untilProgress = kProgressElements;
    m_lastEvaluations = m_decoder.evaluations();
    publish(m_consumed + at);
    if (!m_options.cancel->cancelled())
        return true;
    m_cancelled = true;
    return false;
}

// After each element when a cancel token is given: false once it is set.
bool StreamDecoder::tick(size_t at)
{
    if (--m_untilProgress == 0 ||
        m_decoder.evaluations() - m_lastEvaluations >= kProgressEvaluations)
        return report(at);
    return true;
}

void StreamDecoder::consume(std::u16string_view text, bool last, std::u16string& out)
{
    if (m_options.codes)
        return consumeIn<Mode::Direct, true>(text, last, out);
    switch (m_decoder.mode()) {
    case Mode::Direct: return consumeIn<Mode::Direct>(text, last, out);
    case Mode::Evaluate: return consumeIn<Mode::Evaluate>(text, last, out);
    case Mode::NeedsToken: return consumeIn<Mode::NeedsToken>(text, last, out);
    }
}

// The one loop. `text` is m_pending, or a chunk when nothing was pending; what it leaves over is
// kept.
template <Mode M, bool Codes>
void StreamDecoder::consumeIn(std::u16string_view text, bool last, std::u16string& out)
{
    const size_t m = m_separator.size();
    // The narrow scan knows only the window's codes, 0 to 255.
    const bool narrow = m == 1 && m_decoder.codeRange() == CodeRange::Windows1252;
    const bool bulk = M == Mode::Direct && !Codes && (narrow || m_wide);
    // Evaluation's takes only elements of digits alone, which no rule of the stream sets apart.
    const bool tabled =
        M == Mode::Evaluate && !Codes && m == 1 && m_options.maxElementLength >= kTabledDigits;
    const bool each = M == Mode::Evaluate && !Codes && m == 1 &&
        m_options.maxElementLength >= Decoder::kEachDigits && m_decoder.evaluatesEach();
    size_t start = 0;
    size_t searchFrom = m_searchFrom;
    // Kept out of the member while the loop runs: a load and a store less per element.
    size_t dropped = m_droppedLength;
    for (;;) {
        if (bulk && dropped == 0) {
            size_t redoTo = 0;
            start = bulkDirect(text, start, 0, out, redoTo);
            if (m_cancelled)
                return;
            searchFrom = std::max(searchFrom, start);
        } else if (dropped == 0) {
            if (tabled && m_decoder.tabledCharacters() && m_tabledBackoff.due())
                start = bulkTabled(text, start, 0, out);
            // Where the table has no character for an element, it may still be evaluated in bulk.
            if (each && !m_cancelled && m_eachBackoff.due())
                start = bulkEach(text, start, out);
            if (m_cancelled)
                return;
            searchFrom = std::max(searchFrom, start);
        }
        const size_t at = m_search.find(text, std::max(start, searchFrom));
        if (at == std::u16string_view::npos)
            break;
        m_summary.separatorFound = true;
        handleElement<M, Codes>(text.substr(start, at - start), dropped + (at - start), out);
        dropped = 0;
        // Only an equation without the token stops, or enough codes read.
        if (M == Mode::NeedsToken && m_stopped)
            return;
        if (Codes && m_full)
            return;
        start = at + m;
        searchFrom = start;
        if (m_reportsProgress && !tick(start))
            return;
    }
    m_droppedLength = dropped;
    if (last && (m_summary.separatorFound || m_options.separatorOptional)) {
        const std::u16string_view rest = text.substr(start);
        handleElement<M, Codes>(rest, m_droppedLength + rest.size(), out);
    }
    if (last) {
        m_pending.clear();
        return;
    }
    m_consumed += start;
    if (text.data() == m_pending.data())
        m_pending.erase(0, start);
    else
        m_pending.assign(text.substr(start));
    // Keep only what a separator could still start in; the element itself is already too long.
    if (m_pending.size() > m && m_pending.size() - m > m_options.maxElementLength) {
        const size_t drop = m_pending.size() - (m - 1);
        if (m_droppedLength == 0)
            m_droppedStart = m_pending.substr(0, kStartLength);
        m_droppedLength += drop;
        m_consumed += drop;
        m_pending.erase(0, drop);
    }
    m_searchFrom = m_pending.size() >= m - 1 ? m_pending.size() - (m - 1) : 0;
}

// The direct-mode fast path: short all-digit elements through the bulk scan, from `start` on;
// returns where the scan stopped (`origin` is where m_consumed counts to). The scan does not say
// which elements it dropped, so while the summary still wants skipped elements it runs in small
// batches, and a batch that dropped one is decoded again element by element: here for a text, by
// the caller up to `redoTo` for bytes.
template <typename Unit>
size_t StreamDecoder::bulkDirect(std::basic_string_view<Unit> text, size_t start, size_t origin,
    std::u16string& out, size_t& redoTo)
{
    const char16_t separator = m_separator.front();
    for (;;) {
        const bool describing = m_summary.firstSkipped.size() < m_options.keepSkipped;
        size_t batch = describing ? kDescribedBatch : SIZE_MAX;
        if (m_reportsProgress)
            batch = std::min(batch, m_untilProgress);
        const size_t before = out.size();
        size_t scanned = 0;
        size_t end = start;
        if constexpr (sizeof(Unit) == 1) {
            end = scanWide(text, start, *m_wide, out, batch, scanned);
        } else if (m_wide && m_wideBackoff.due()) {
            end = scanWide(text, start, *m_wide, out, batch, scanned);
            if (scanned > 0)
                m_wideBackoff.took();
            else
                m_wideBackoff.missed();
        }
        if constexpr (sizeof(Unit) == 2) {
            // The wide scan starts only after a separator: a few elements the narrow way take
            // it there.
            if (scanned == 0 && m_separator.size() == 1 &&
                m_decoder.codeRange() == CodeRange::Windows1252) {
                if (m_wide)
                    batch = std::min(batch, kNarrowLead);
                end = scanDirect(text, start, separator, out, batch, scanned);
            }
        }
        if (scanned == 0)
            return start;
        m_summary.separatorFound = true;
        const size_t appended = out.size() - before;
        if (describing && appended < scanned) {
            out.resize(before);
            if constexpr (sizeof(Unit) == 1) {
                redoTo = end;
                return start;
            } else {
                while (start < end) {
                    const size_t at = m_search.find(text, start);
                    handleElement<Mode::Direct>(text.substr(start, at - start), at - start, out);
                    start = at + m_separator.size();
                }
            }
        } else {
            m_summary.elements += scanned;
            m_summary.skipped += scanned - appended;
            // All digits, so a code past 255.
            if (appended < scanned)
                countReason(ElementOutcome(ElementStatus::OutOfRange), 0, scanned - appended);
            start = end;
        }
        if (m_reportsProgress) {
            m_untilProgress -= scanned;
            if (m_untilProgress == 0 && !report(start - origin))
                return start;
        }
        if (scanned < batch)
            return start;
    }
}

// Evaluation's fast path: from `start` on, the elements the decoder would answer from its table
// with a character; returns where the scan stopped, before the first other element (`origin` is
// where m_consumed counts to).
template <typename Unit>
size_t StreamDecoder::bulkTabled(
    std::basic_string_view<Unit> text, size_t start, size_t origin, std::u16string& out)
{
    const TabledCodes codes = m_decoder.tabledCodes();
    bool tookAny = false;
    for (;;) {
        size_t batch = m_reportsProgress ? m_untilProgress : SIZE_MAX;
        size_t scanned = 0;
        size_t end = start;
        if (m_tabledWide)
            end = scanTabledWide(text, start, *m_tabledWide, codes, out, batch, scanned);
        if constexpr (sizeof(Unit) == 2) {
            if (scanned == 0) {
                // The wide scan starts only after a separator: a few elements the portable way
                // take it there.
                if (m_tabledWide)
                    batch = std::min(batch, kNarrowLead);
                end = scanTabled(
                    text, start, m_separator.front(), codes.characters, out, batch, scanned);
            }
        }
        if (scanned == 0)
            break;
        tookAny = true;
        start = end;
        m_summary.separatorFound = true;
        m_summary.elements += scanned;
        if (m_reportsProgress) {
            m_untilProgress -= scanned;
            if (m_untilProgress == 0 && !report(start - origin))
                break;
        }
        if (scanned < batch)
            break;
    }
    if (tookAny)
        m_tabledBackoff.took();
    else
        m_tabledBackoff.missed();
    return start;
}

// Evaluation's other fast path: from `start` on, elements of one to Decoder::kEachDigits digits
// alone that the table does not serve, evaluated a batch at a time by the engine; returns where it
// stopped, before the first element of another shape, one the table serves, or one whose
// evaluation fails (all of which go the ordinary way).
size_t StreamDecoder::bulkEach(std::u16string_view text, size_t start, std::u16string& out)
{
    const char16_t separator = m_separator.front();
    // A short array read with a tabled equation comes here once per array and is done at its
    // first element: settle that before the batch's room is made, which would cost more.
    {
        size_t end = 0;
        uint32_t value;
        if (findSeparators(text, start, separator, &end, 1) == 0 ||
            !plainDigits(text, start, end - start, value) || m_decoder.tablesValue(value)) {
            m_eachBackoff.missed();
            return start;
        }
    }
    script::Value literals[kEachBatch];
    size_t ends[kEachBatch];
    ElementOutcome outcomes[kEachBatch];
    bool tookAny = false;
    for (;;) {
        const size_t batch = m_reportsProgress ? std::min(kEachBatch, m_untilProgress) : kEachBatch;
        const size_t separators = findSeparators(text, start, separator, ends, batch);
        size_t count = 0;
        for (size_t from = start; count < separators; from = ends[count++] + 1) {
            uint32_t value;
            if (!plainDigits(text, from, ends[count] - from, value) || m_decoder.tablesValue(value))
                break;
            literals[count] = value <= 32767 ? script::Value::integer(int16_t(value))
                                             : script::Value::longValue(int32_t(value));
        }
        const size_t done =
            count == 0 ? 0 : m_decoder.evaluateEach(std::span(literals, count), outcomes);
        if (done == 0)
            break;
        tookAny = true;
        m_summary.separatorFound = true;
        // The characters are gathered here and appended once, after any skipped element was
        // settled (which appends nothing).
        char16_t characters[2 * kEachBatch];
        size_t made = 0;
        for (size_t k = 0; k < done; ++k) {
            const ElementOutcome& outcome = outcomes[k];
            if (outcome.status == ElementStatus::Appended) [[likely]] {
                ++m_summary.elements;
                characters[made] = outcome.character;
                characters[made + 1] = outcome.low;
                made += outcome.low != 0 ? 2 : 1;
            } else {
                settle(outcome, text.substr(start, ends[k] - start), ends[k] - start);
            }
            start = ends[k] + 1;
        }
        out.append(characters, made);
        if (m_reportsProgress) {
            m_untilProgress -= done;
            if ((m_untilProgress == 0 ||
                    m_decoder.evaluations() - m_lastEvaluations >= kProgressEvaluations) &&
                !report(start))
                return start;
        }
        if (done < batch)
            break;
    }
    if (tookAny)
        m_eachBackoff.took();
    else
        m_eachBackoff.missed();
    return start;
}

} // namespace decoder
