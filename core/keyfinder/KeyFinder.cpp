// Find the equation: the elements read as Decode reads them, the search, and every candidate
// checked by decoding the whole input with its equation.
#include "core/keyfinder/KeyFinder.h"

#include "core/decoder/Decode.h"
#include "core/decoder/IntegerConversion.h"
#include "core/decoder/Splitter.h"
#include "core/decoder/WrappedElement.h"

#include <cmath>
#include <cstdio>

namespace keyfinder {

std::vector<Element> readElements(
    std::u16string_view encoded, std::u16string_view separator, char16_t decimalSeparator)
{
    std::vector<Element> elements;
    decoder::Splitter split(encoded, separator);
    if (!split.hasSeparator())
        return elements;
    std::u16string_view element;
    int64_t index = 0;
    std::u16string unwrapped;
    while (split.next(element)) {
        // As evaluation reads it, so that the candidates' checks decode the same numbers.
        const decoder::CodeResult code = decoder::textToCode(
            decoder::withoutOuterLineBreaks(element, unwrapped), decimalSeparator);
        if (code.ok())
            elements.push_back({index, code.code});
        ++index;
    }
    return elements;
}

FindResult findEquations(std::u16string_view encoded, std::u16string_view separator,
    const script::EngineFactory& engines, const FindOptions& options)
{
    FindResult result;
    const std::vector<Element> elements =
        readElements(encoded, separator, options.decimalSeparator);
    const std::span<const Element> searched(
        elements.data(), std::min(elements.size(), kSearchedElements));

    // The decodes that check candidates report as the search's last step did.
    size_t lastDone = 0;
    size_t lastTotal = 0;
    SearchOptions search;
    search.count = options.count;
    if (options.progress) {
        search.progress = [&](size_t done, size_t total) {
            lastDone = done;
            lastTotal = total;
            return options.progress(done, total);
        };
    }
    search.verify = [&](const Equation& equation, std::string_view) {
        if (result.engineError)
            return false;
        std::u16string expected;
        expected.reserve(elements.size());
        for (const Element& e : elements) {
            const int64_t c = equation.decode(e.code, e.index);
            if (symbolOf(c) == kNotPrintable)
                return false;
            expected.push_back(char16_t(c));
        }
        decoder::DecodeOptions decode;
        decode.decimalSeparator = options.decimalSeparator;
        bool cancelled = false;
        if (options.progress) {
            decode.progress = [&](size_t, size_t) {
                cancelled = !options.progress(lastDone, lastTotal);
                return !cancelled;
            };
        }
        const decoder::DecodeResult decoded =
            decoder::decode(encoded, separator, equation.text(), engines, decode);
        if (decoded.message && !decoded.caption) {
            if (auto engine = engines(); !engine)
                result.engineError = engine.error();
            return false;
        }
        return !cancelled && decoded.caption == expected;
    };
    SearchResult found = searchKeys(searched, search);
    result.cancelled = found.cancelled;
    result.candidates = std::move(found.candidates);
    return result;
}

std::string previewOf(std::string_view text, size_t length)
{
    std::string out;
    for (const char c : text.substr(0, length)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string formatScore(double score)
{
    char buffer[32];
    const long long thousandths = std::llround(score * 1000);
    const long long whole = (thousandths < 0 ? -thousandths : thousandths);
    std::snprintf(buffer, sizeof buffer, "%s%lld.%03lld", thousandths < 0 ? "-" : "", whole / 1000,
        whole % 1000);
    return buffer;
}

} // namespace keyfinder
