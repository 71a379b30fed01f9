// Find the equation: the elements read as Decode reads them, the search, and every candidate
// checked by decoding the whole input with its equation.
#include "core/keyfinder/KeyFinder.h"

#include "core/decoder/Decoding.h"

#include <cmath>
#include <cstdio>

namespace keyfinder {

std::vector<Element> readElements(
    std::u16string_view encoded, std::u16string_view separator, char16_t decimalSeparator)
{
    decoder::DecodeRequest request;
    request.separator = separator;
    request.decimalSeparator = decimalSeparator;
    request.readCodes = true;
    const decoder::DecodeOutcome read = decoder::Decoding::run(std::move(request), encoded, {});
    std::vector<Element> elements;
    elements.reserve(read.codes.size());
    for (const decoder::ElementCode& code : read.codes)
        elements.push_back({int64_t(code.index), code.code});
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

    SearchOptions search;
    search.count = options.count;
    search.progress = [&](size_t done, size_t total) {
        const bool goOn = !options.progress || options.progress(done, total);
        return goOn && !(options.cancel && options.cancel->cancelled());
    };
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
        decoder::DecodeRequest request;
        request.equation = equation.text();
        request.separator = separator;
        request.decimalSeparator = options.decimalSeparator;
        const decoder::DecodeOutcome decoded =
            decoder::Decoding::run(std::move(request), encoded, engines, options.cancel);
        if (decoded.end == decoder::DecodeEnd::NoEngine) {
            result.engineError = decoded.engineError;
            return false;
        }
        return decoded.end == decoder::DecodeEnd::Done && decoded.text == expected;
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
