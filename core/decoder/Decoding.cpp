// One decode, the same for every front end: a request in, the text in chunks, one outcome out.
#include "core/decoder/Decoding.h"

#include "core/decoder/SkipReason.h"
#include "core/decoder/UpperCase.h"

namespace decoder {

std::u16string missingSeparatorMessage()
{
    // The first literal is wrapped in a string because a bare literal plus u'"' would be pointer
    // arithmetic, moving the pointer by 34, not concatenation.
    return std::u16string(
               u"No split character specified.  Please enter a split character.  Example:  ") +
        u'"' + u", " + u'"';
}

std::u16string missingTokenMessage()
{
    return std::u16string(u"Equation must either be empty or contain ") + u'"' + u"%CHARCODE%" +
        u'"' + u" somewhere in the text box";
}

std::u16string engineUnavailableMessage(const script::Error& error)
{
    std::u16string text = u"The script engine is unavailable, so nothing was decoded.";
    if (!error.description.empty())
        text += u"\n\n" + error.description;
    return text;
}

DecodeRequest arrayRequest(std::u16string equation, char16_t decimalSeparator)
{
    DecodeRequest request;
    request.equation = std::move(equation);
    request.separator = u",";
    request.decimalSeparator = decimalSeparator;
    request.separatorOptional = true;
    return request;
}

// The separator is looked at before the engine is made, so an empty one costs no engine.
Decoding::Decoding(
    DecodeRequest request, const script::EngineFactory& engines, const CancelToken* cancel) :
    m_request(std::move(request)),
    m_cancel(cancel)
{
    // Returning here leaves m_stream empty, which every later method tests before touching the
    // stream or m_decoder.
    if (m_request.separator.empty())
        return;
    if (m_request.readCodes) {
        m_decoder = std::make_unique<Decoder>(u"", nullptr, m_request.decimalSeparator);
    } else {
        auto engine = createEngine(engines);
        if (!engine) {
            m_engineError = engine.error();
            return;
        }
        m_decoder = std::make_unique<Decoder>(
            upperCase(m_request.equation), std::move(engine).value(), m_request.decimalSeparator);
        m_decoder->setCodeRange(m_request.range);
        if (m_cancel)
            m_decoder->setCancelFlag(m_cancel->flag());
    }
    // The options carry the address of m_codes, and the stream is built on *m_decoder, so the
    // object must stay where it was made. m_decoder is declared before m_stream and so outlives
    // it.
    m_stream.emplace(*m_decoder, m_request.separator, streamOptions());
}

StreamOptions Decoding::streamOptions()
{
    StreamOptions options;
    options.keepSkipped = m_request.keepSkipped;
    options.maxElementLength = m_request.maxElementLength;
    options.cancel = m_cancel;
    options.separatorOptional = m_request.separatorOptional;
    options.slowElements = m_request.slowNotice;
    options.scan = m_request.scan;
    if (m_request.readCodes) {
        options.codes = &m_codes;
        options.maxCodes = m_request.maxCodes;
        options.readCode = m_request.readCode;
    }
    return options;
}

bool Decoding::restart()
{
    // renew() comes last because it changes the decoder: the earlier tests can refuse without
    // touching it.
    if (!m_stream || m_request.readCodes || m_decoder->mode() == Mode::NeedsToken ||
        !m_decoder->renew())
        return false;
    m_text.clear();
    m_codes.clear();
    // The emplace destroys the previous stream and its counts, while the decoder, with its engine
    // and equation, stays.
    m_stream.emplace(*m_decoder, m_request.separator, streamOptions());
    return true;
}

Decoding::~Decoding() = default;

// The reserve is an upper bound: "1,2,3" with a one-unit separator gives (5 + 1) / 2 = 3
// characters, one per element. Longer elements leave room over, as "65,66,67" reserves 4 for 3,
// hence the shrink at the end.
DecodeOutcome Decoding::run(DecodeRequest request, std::u16string_view text,
    const script::EngineFactory& engines, const CancelToken* cancel)
{
    Decoding decoding(std::move(request), engines, cancel);
    // Each character needs a non-empty element, and elements stand a separator apart.
    if (decoding.m_stream && !decoding.m_request.readCodes)
        decoding.m_text.reserve((text.size() + decoding.m_request.separator.size()) /
            (decoding.m_request.separator.size() + 1));
    DecodeOutcome outcome = decoding.finish(text);
    outcome.text.shrink_to_fit();
    return outcome;
}

bool Decoding::open() const
{
    // The token is also asked directly, since it may be set between two feeds, before the stream
    // has looked at it.
    return m_stream && !m_stream->stopped() && !m_stream->cancelled() && !m_stream->full() &&
        !(m_cancel && m_cancel->cancelled());
}

bool Decoding::direct() const
{
    return m_stream && !m_request.readCodes && m_decoder->mode() == Mode::Direct;
}

uint64_t Decoding::consumed() const { return m_stream ? m_stream->consumed() : 0; }

SlowElements Decoding::slowElements() const
{
    return m_stream ? m_stream->slowElements() : SlowElements{};
}

void Decoding::feed(std::u16string_view chunk)
{
    if (m_stream)
        m_stream->feed(chunk, m_text);
}

void Decoding::feedUtf8(std::string_view bytes)
{
    if (m_stream)
        m_stream->feedUtf8(bytes, m_text);
}

DecodeOutcome Decoding::finish(std::u16string_view lastChunk)
{
    DecodeOutcome outcome;
    // Tested before m_stream, which is empty in this case as well as when the engine failed; the
    // separator tells the two apart.
    if (m_request.separator.empty()) {
        outcome.end = DecodeEnd::EmptySeparator;
        return outcome;
    }
    if (!m_stream) {
        outcome.end = DecodeEnd::NoEngine;
        outcome.engineError = m_engineError;
        return outcome;
    }
    // Must precede summary() and the tests below, because the last chunk and the element still
    // open at the end of the text can change them.
    m_stream->finish(lastChunk, m_text);
    outcome.summary = m_stream->summary();
    // Cancellation outranks the other ends: part of the text may be unread, so a separator not yet
    // seen proves nothing. The partial text is handed over, but the codes are not.
    if (m_stream->cancelled() || (m_cancel && m_cancel->cancelled())) {
        outcome.end = DecodeEnd::Cancelled;
        outcome.text = std::move(m_text);
        return outcome;
    }
    if (m_stream->stopped()) {
        outcome.end = DecodeEnd::NoToken;
        return outcome;
    }
    // With separator ",", the text "65" ends here, unless separatorOptional lets it through as a
    // single element.
    if (!outcome.summary.separatorFound && !m_request.separatorOptional) {
        outcome.end = DecodeEnd::SeparatorNotFound;
        return outcome;
    }
    if (const SkippedElement* common = m_stream->mostCommonSkip())
        outcome.commonReason = skipReason(*common, m_request.range);
    // The moves empty this object's results into the outcome, so another text needs restart()
    // first.
    outcome.text = std::move(m_text);
    outcome.codes = std::move(m_codes);
    return outcome;
}

} // namespace decoder
