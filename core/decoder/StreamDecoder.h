// The decode loop: an encoded text in chunks (or whole, as one chunk) in, characters and a summary
// of what was dropped out, in bounded memory.
#pragma once

#include "base/codepage/Utf8.h"
#include "core/decoder/CancelToken.h"
#include "core/decoder/Decoder.h"
#include "core/decoder/DirectScan.h"
#include "core/decoder/Splitter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace decoder {

inline constexpr size_t kMaxStreamedElement = size_t(1) << 25;

// An element's number as direct mode reads it, before it becomes a character.
struct ElementCode {
    uint64_t index = 0; // from 0 over all elements, empty ones included
    int64_t code = 0;
};

// Reads an element's number in a notation of the caller's; nullopt when it holds none.
using CodeReader = std::function<std::optional<int64_t>(std::u16string_view element)>;

// Elements whose evaluation spent its whole work budget, and about how long each took (the time
// from the first to the latest, shared out; 0 until there are two).
struct SlowElements {
    uint64_t count = 0;
    std::chrono::milliseconds each{0};
};

struct StreamOptions {
    // How many of the skipped (non-empty, not decoded) elements the summary keeps.
    size_t keepSkipped = 0;
    // An element longer than this fails as that element, so memory stays bounded.
    size_t maxElementLength = kMaxStreamedElement;
    // Read every few thousand elements (and every few evaluations), when the progress counter is
    // also brought up to date; once set, the rest of the text is not decoded.
    const CancelToken* cancel = nullptr;
    // A text without the separator is one element, not nothing (the codes of an extracted array).
    bool separatorOptional = false;
    // When set, the elements are read, not converted: the number of each element that holds one
    // (outside 0 to 255 too) is appended here, at most `maxCodes`, and nothing comes out. The
    // number is read as direct mode reads it, or by `readCode`.
    std::vector<ElementCode>* codes = nullptr;
    size_t maxCodes = SIZE_MAX;
    CodeReader readCode;
    // Called once, on the element loop's thread, when the kSlowNotice-th element has spent its
    // whole work budget: such elements take a good part of a second each, and a front end says so.
    std::function<void(const SlowElements&)> slowElements;
    // Direct mode's bulk scan; every path gives the same outcome.
    ScanPath scan = ScanPath::Widest;
};

struct SkippedElement {
    uint64_t index = 0;   // from 0, in text order
    std::u16string start; // its first characters
    size_t length = 0;    // its whole length
    ElementStatus status = ElementStatus::NotANumber;
    int32_t errorNumber = 0; // EngineError only
    std::u16string errorDescription;
};

struct StreamSummary {
    bool separatorFound = false;
    uint64_t elements = 0;
    uint64_t characters = 0;
    uint64_t skipped = 0;   // non-empty elements that added nothing
    uint64_t empty = 0;     // empty elements, and those of blanks and line breaks only
    uint64_t outOfWork = 0; // of the skipped, those whose evaluation spent the whole work budget
    std::vector<SkippedElement> firstSkipped;
};

// Drives one Decoder (one click's worth: one engine, one working equation) over a text given in
// chunks. Elements and separators may straddle chunks; nothing comes out before the first
// separator, and nothing at all if the text has none. Every element passes through
// handleElement() with its number, except those the bulk scans take in one go (direct mode's,
// evaluation's of elements whose outcome the decoder's table already holds, and evaluation's of
// other elements of digits alone, a batch at a time).
class StreamDecoder {
public:
    static constexpr size_t kStartLength = 40;
    static constexpr uint64_t kSlowNotice = 10;

    // `separator` must not be empty; `decoder` must outlive the stream.
    StreamDecoder(Decoder& decoder, std::u16string_view separator, StreamOptions options = {});
    // m_search views m_separator, so a copy would look at the original's.
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Appends to `out` the characters of the elements this chunk completes.
    void feed(std::u16string_view chunk, std::u16string& out);
    void feedUtf8(std::string_view bytes, std::u16string& out);
    // The end of the text: the last element, when a separator was seen.
    void finish(std::u16string& out) { finish({}, out); }
    // The last chunk and the end of the text; a whole text given here is never copied.
    void finish(std::u16string_view lastChunk, std::u16string& out);

    // The equation lacks the token and a non-empty element came: the equation message is due,
    // and the text is empty.
    bool stopped() const { return m_stopped; }
    // The cancel token was seen set; what came out is incomplete.
    bool cancelled() const { return m_cancelled; }
    // Reading codes, as many as were asked for were read; the rest of the text is not looked at.
    bool full() const { return m_full; }
    // Code units of the text consumed: after each chunk and, with a cancel token, every few
    // thousand elements. Readable from any thread.
    uint64_t consumed() const { return m_published.load(std::memory_order_relaxed); }
    // The reason most skipped elements share (status, error number and description, and the
    // length of the first); null when none was skipped.
    const SkippedElement* mostCommonSkip() const;
    // Readable from any thread, as the elements are decoded.
    SlowElements slowElements() const
    {
        return {m_slowCount.load(std::memory_order_relaxed),
            std::chrono::milliseconds(m_slowEachMs.load(std::memory_order_relaxed))};
    }
    const StreamSummary& summary() const
    {
        // Counted here rather than per element: every element that was not skipped, empty or the
        // one that stopped added one character.
        m_summary.characters =
            m_summary.elements - m_summary.skipped - m_summary.empty - m_stoppedBy;
        return m_summary;
    }

private:
    struct Reason {
        SkippedElement first;
        uint64_t count = 0;
    };
    // Distinct reasons counted; an input with more (errors raised by number) counts the first.
    static constexpr size_t kMaxReasons = 64;

    // After a miss (a value's first time, or no short integer) a bulk scan waits some elements,
    // more after each miss in a row, before it is tried again: over elements it cannot take it
    // would only cost.
    struct Backoff {
        static constexpr unsigned kMaxMisses = 10;
        size_t wait = 0;
        unsigned misses = 0;

        // False while waiting; counts the element.
        bool due()
        {
            if (wait == 0)
                return true;
            --wait;
            return false;
        }
        void missed()
        {
            misses = std::min(misses + 1, kMaxMisses);
            wait = (size_t(1) << misses) - 1;
        }
        void took() { misses = 0; }
    };

    bool open() const { return !m_stopped && !m_finished && !m_cancelled && !m_full; }
    void consume(std::u16string_view text, bool last, std::u16string& out);
    template <Mode M, bool Codes = false>
    void consumeIn(std::u16string_view text, bool last, std::u16string& out);
    void feedBytes(std::string_view bytes, std::u16string& out);
    void feedOrdinary(std::string_view bytes, std::u16string& out);
    template <typename Unit>
    size_t bulkDirect(std::basic_string_view<Unit> text, size_t start, size_t origin,
        std::u16string& out, size_t& redoTo);
    template <typename Unit>
    size_t bulkTabled(
        std::basic_string_view<Unit> text, size_t start, size_t origin, std::u16string& out);
    size_t bulkEach(std::u16string_view text, size_t start, std::u16string& out);
    template <Mode M, bool Codes = false>
    void handleElement(std::u16string_view element, size_t length, std::u16string& out);
    void readCode(std::u16string_view element, size_t length);
    void settle(ElementOutcome outcome, std::u16string_view element, size_t length);
    void countReason(const ElementOutcome& outcome, size_t length, uint64_t count);
    void publish(uint64_t consumed) { m_published.store(consumed, std::memory_order_relaxed); }
    void spentTheBudget();
    bool tick(size_t at);
    bool report(size_t at);

    Decoder& m_decoder;
    std::u16string m_separator;
    SeparatorSearch m_search;
    StreamOptions m_options;
    std::optional<WideSeparator> m_wide;
    bool m_wideBytes = false;                  // UTF-8 scanned as bytes, not converted first
    std::optional<WideSeparator> m_tabledWide; // evaluation's table served by the wide scan
    codepage::Utf8Decoder m_utf8;
    std::u16string m_pending; // the element in progress (and maybe part of a separator)
    uint64_t m_consumed = 0;  // code units of the text before m_pending
    size_t m_searchFrom = 0;
    Backoff m_tabledBackoff;
    Backoff m_eachBackoff;
    Backoff m_wideBackoff; // over a text
    // Over UTF-8 bytes only its misses count: after each, a larger piece goes the ordinary way.
    Backoff m_bytesBackoff;
    size_t m_droppedLength = 0; // units of the element in progress dropped for being too long
    std::u16string m_droppedStart;
    bool m_stopped = false;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_full = false; // reading codes: maxCodes were read
    bool m_reportsProgress;
    size_t m_untilProgress;
    uint64_t m_lastEvaluations = 0;
    uint64_t m_stoppedBy = 0; // 1 once an element stopped the stream
    std::atomic<uint64_t> m_published{0};
    std::vector<Reason> m_reasons;
    uint64_t m_budgetsSeen = 0;
    std::chrono::steady_clock::time_point m_firstSlow;
    std::atomic<uint64_t> m_slowCount{0};
    std::atomic<int64_t> m_slowEachMs{0};
    mutable StreamSummary m_summary;
};

} // namespace decoder
