// Decodes an encoded text that arrives in chunks, exactly as decode() would the whole text, in
// bounded memory, and says what it dropped.
#pragma once

#include "base/codepage/Utf8.h"
#include "core/decoder/Decoder.h"
#include "core/decoder/Splitter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace decoder {

struct StreamOptions {
    // How many of the skipped (non-empty, not decoded) elements the summary keeps.
    size_t keepSkipped = 0;
    // An element longer than this fails as that element, so memory stays bounded.
    size_t maxElementLength = size_t(1) << 25;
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
    uint64_t skipped = 0; // non-empty elements that added nothing
    uint64_t empty = 0;   // empty elements
    std::vector<SkippedElement> firstSkipped;
};

// Drives one Decoder (one click's worth: one engine, one working equation) over a text given in
// chunks. Elements and separators may straddle chunks; nothing comes out before the first
// separator, and nothing at all if the text has none.
class StreamDecoder {
public:
    static constexpr size_t kMaxElementLength = StreamOptions{}.maxElementLength;
    static constexpr size_t kStartLength = 40;

    // `separator` must not be empty; `decoder` must outlive the stream.
    StreamDecoder(Decoder& decoder, std::u16string_view separator, StreamOptions options = {});
    // m_search views m_separator, so a copy would look at the original's.
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Appends to `out` the characters of the elements this chunk completes.
    void feed(std::u16string_view chunk, std::u16string& out);
    void feedUtf8(std::string_view bytes, std::u16string& out);
    // The end of the text: the last element, when a separator was seen.
    void finish(std::u16string& out);

    // The equation lacks the token and a non-empty element came: the equation message is due,
    // and the text is empty.
    bool stopped() const { return m_stopped; }
    const StreamSummary& summary() const { return m_summary; }

private:
    void consume(bool last, std::u16string& out);
    size_t bulkDirect(size_t start, std::u16string& out);
    void handleElement(std::u16string_view element, size_t length, std::u16string& out);

    Decoder& m_decoder;
    std::u16string m_separator;
    SeparatorSearch m_search;
    StreamOptions m_options;
    codepage::Utf8Decoder m_utf8;
    std::u16string m_pending; // the element in progress (and maybe part of a separator)
    size_t m_searchFrom = 0;
    size_t m_droppedLength = 0; // units of the element in progress dropped for being too long
    std::u16string m_droppedStart;
    bool m_stopped = false;
    bool m_finished = false;
    StreamSummary m_summary;
};

} // namespace decoder
