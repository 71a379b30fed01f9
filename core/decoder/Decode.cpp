// Decode: the encoded text, the separator and the equation in; what the window must do out.
#include "core/decoder/Decode.h"

#include "core/decoder/Decoder.h"
#include "core/decoder/DirectScan.h"
#include "core/decoder/Splitter.h"
#include "core/decoder/UpperCase.h"

namespace decoder {

namespace {

constexpr size_t kProgressElements = 4096;
constexpr uint64_t kProgressEvaluations = 8;

template <Mode M>
bool run(Decoder& decoder, Splitter& split, std::u16string& out, size_t total,
    const DecodeOptions& options, bool& stopped)
{
    std::u16string_view element;
    size_t untilProgress = kProgressElements;
    uint64_t lastEvaluations = 0;
    while (split.next(element)) {
        ElementOutcome outcome;
        if constexpr (M == Mode::Direct)
            outcome = decoder.handleDirect(element);
        else if constexpr (M == Mode::Evaluate)
            outcome = decoder.handleEvaluate(element);
        else
            outcome = decoder.handle(element);
        if (outcome.status == ElementStatus::Appended) {
            out.push_back(outcome.character);
        } else if (outcome.status == ElementStatus::Stop) {
            stopped = true;
            return true;
        }
        if (!options.progress)
            continue;
        bool due = --untilProgress == 0;
        if constexpr (M == Mode::Evaluate)
            due = due || decoder.evaluations() - lastEvaluations >= kProgressEvaluations;
        if (due) {
            untilProgress = kProgressElements;
            lastEvaluations = decoder.evaluations();
            if (!options.progress(split.position(), total))
                return false;
        }
    }
    return true;
}

// Direct mode with a one-character separator: bulk scanning, with the ordinary per-element path
// for whatever the scan leaves.
bool runDirectSingle(const Decoder& decoder, std::u16string_view text, char16_t separator,
    std::u16string& out, const DecodeOptions& options)
{
    size_t pos = 0;
    size_t untilProgress = kProgressElements;
    for (;;) {
        size_t scanned = 0;
        pos = scanDirect(text, pos, separator, out, untilProgress, scanned);
        untilProgress -= scanned;
        if (untilProgress > 0) {
            const size_t next = text.find(separator, pos);
            const std::u16string_view element = text.substr(
                pos, next == std::u16string_view::npos ? std::u16string_view::npos : next - pos);
            const ElementOutcome outcome = decoder.handleDirect(element);
            if (outcome.status == ElementStatus::Appended)
                out.push_back(outcome.character);
            if (next == std::u16string_view::npos)
                return true;
            pos = next + 1;
            --untilProgress;
        }
        if (untilProgress == 0) {
            untilProgress = kProgressElements;
            if (options.progress && !options.progress(pos, text.size()))
                return false;
        }
    }
}

} // namespace

std::u16string missingSeparatorMessage()
{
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

DecodeResult decode(std::u16string_view encoded, std::u16string_view separator,
    std::u16string_view equation, const script::EngineFactory& engines,
    const DecodeOptions& options)
{
    std::u16string working = upperCase(equation);
    if (separator.empty())
        return {FocusTarget::Text2, missingSeparatorMessage(), std::nullopt};

    auto engine = createEngine(engines);
    if (!engine)
        return {FocusTarget::None, engineUnavailableMessage(engine.error()), std::nullopt};

    engine.value()->setCancelFlag(options.cancel);

    Splitter split(encoded, separator);
    if (!split.hasSeparator())
        return {FocusTarget::None, std::nullopt, std::u16string()};

    Decoder decoder(std::move(working), std::move(engine).value(), options.decimalSeparator);
    std::u16string out;
    // Each character needs a non-empty element, and elements stand a separator apart.
    out.reserve((encoded.size() + separator.size()) / (separator.size() + 1));
    bool stopped = false;
    bool finished = false;
    switch (decoder.mode()) {
    case Mode::Direct:
        if (separator.size() == 1) {
            finished = runDirectSingle(decoder, encoded, separator.front(), out, options);
            break;
        }
        finished = run<Mode::Direct>(decoder, split, out, encoded.size(), options, stopped);
        break;
    case Mode::Evaluate:
        finished = run<Mode::Evaluate>(decoder, split, out, encoded.size(), options, stopped);
        break;
    case Mode::NeedsToken:
        finished = run<Mode::NeedsToken>(decoder, split, out, encoded.size(), options, stopped);
        break;
    }
    if (!finished || (options.cancel && options.cancel->load()))
        return {};
    if (stopped)
        return {FocusTarget::Text4, missingTokenMessage(), std::u16string()};
    out.shrink_to_fit();
    return {FocusTarget::None, std::nullopt, std::move(out)};
}

} // namespace decoder
