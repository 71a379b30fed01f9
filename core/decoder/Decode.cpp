// Decode: the encoded text, the separator and the equation in; what the window must do out.
#include "core/decoder/Decode.h"

#include "core/decoder/Decoder.h"
#include "core/decoder/StreamDecoder.h"

#include <cstdint>

namespace decoder {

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

// The stream fed the whole text as its one chunk.
DecodeResult decode(std::u16string_view encoded, std::u16string_view separator,
    std::u16string_view equation, const script::EngineFactory& engines,
    const DecodeOptions& options)
{
    if (separator.empty())
        return {FocusTarget::Text2, missingSeparatorMessage(), std::nullopt};
    auto decoder = Decoder::create(equation, engines, options.decimalSeparator);
    if (!decoder)
        return {FocusTarget::None, engineUnavailableMessage(decoder.error()), std::nullopt};

    decoder.value()->setCancelFlag(options.cancel);

    StreamOptions streamOptions;
    // The text is already in memory, so no element is too long to hold.
    streamOptions.maxElementLength = SIZE_MAX;
    if (options.progress)
        streamOptions.progress = [&](uint64_t done) {
            return options.progress(size_t(done), encoded.size());
        };
    StreamDecoder stream(*decoder.value(), separator, std::move(streamOptions));
    std::u16string out;
    // Each character needs a non-empty element, and elements stand a separator apart.
    out.reserve((encoded.size() + separator.size()) / (separator.size() + 1));
    stream.finish(encoded, out);
    if (stream.cancelled() || (options.cancel && options.cancel->load()))
        return {};
    if (stream.stopped())
        return {FocusTarget::Text4, missingTokenMessage(), std::u16string()};
    if (!stream.summary().separatorFound)
        return {FocusTarget::None, std::nullopt, std::u16string()};
    out.shrink_to_fit();
    return {FocusTarget::None, std::nullopt, std::move(out)};
}

} // namespace decoder
