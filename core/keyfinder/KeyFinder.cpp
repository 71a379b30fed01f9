// Find the equation: the elements read as Decode reads them, the search, and every candidate
// checked by decoding the whole input with its equation, a piece at a time.
#include "core/keyfinder/KeyFinder.h"

#include "base/codepage/Utf8.h"
#include "base/codepage/Windows1252.h"
#include "core/decoder/CharacterConversion.h"
#include "core/decoder/Decoding.h"
#include "core/keyfinder/FileKind.h"
#include "core/keyfinder/ScriptText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <unordered_set>

namespace keyfinder {

std::vector<Element> readElements(
    std::u16string_view encoded, std::u16string_view separator, char16_t decimalSeparator)
{
    return readElements(
        encoded, Layout{std::u16string(separator), Radix::Decimal, {}, 0}, decimalSeparator);
}

FindResult findEquations(std::u16string_view encoded, std::u16string_view separator,
    const script::EngineFactory& engines, const FindOptions& options)
{
    FindResult result;
    const std::vector<Layout> layouts =
        proposeLayouts(encoded, separator, options.decimalSeparator);

    // Each layout's search is a share of the steps.
    auto report = [&](size_t done, size_t total) {
        const bool goOn = !options.progress || options.progress(done, total);
        return goOn && !(options.cancel && options.cancel->cancelled());
    };
    struct Found {
        Candidate candidate;
        size_t layout;
    };
    std::vector<Found> pool;
    std::vector<std::optional<std::vector<Element>>> everyElement(layouts.size());
    for (size_t l = 0; l < layouts.size(); ++l) {
        std::vector<Element> searched =
            readElements(encoded, layouts[l], options.decimalSeparator, kSearchedElements);
        // The search numbers the codes from 0; the equation counts from the first one.
        for (Element& e : searched)
            e.index -= layouts[l].firstIndex;
        if (l == 0 && !searched.empty()) {
            result.codes = searched.size();
            const auto [lo, hi] = std::minmax_element(searched.begin(), searched.end(),
                [](const Element& a, const Element& b) { return a.code < b.code; });
            result.lowest = lo->code;
            result.highest = hi->code;
        }
        SearchOptions search;
        search.count = options.count;
        // A file's key is checked against its whole structure, its end and its size; the
        // elements read for that serve the candidates' checks too.
        if (searched.size() == kSearchedElements) {
            search.whole = [&, l]() -> std::span<const Element> {
                if (!everyElement[l]) {
                    std::vector<Element> every = readElements(
                        encoded, layouts[l], options.decimalSeparator, kWholeFileCodes + 1);
                    if (every.size() > kWholeFileCodes)
                        return {};
                    everyElement[l] = std::move(every);
                }
                return *everyElement[l];
            };
        }
        search.progress = [&](size_t done, size_t total) {
            return report(l * total + done, layouts.size() * total);
        };
        SearchResult found = searchKeys(searched, search);
        if (found.cancelled) {
            result.cancelled = true;
            return result;
        }
        if (options.unicode) {
            for (Candidate& c : searchScriptKeys(searched, options.count))
                found.candidates.push_back(std::move(c));
        }
        for (Candidate& c : found.candidates) {
            c.equation.code = layouts[l].code();
            c.equation.firstIndex = layouts[l].firstIndex;
            c.separator = layouts[l].separator;
            pool.push_back({std::move(c), l});
        }
    }
    std::stable_sort(pool.begin(), pool.end(),
        [](const Found& a, const Found& b) { return a.candidate.score > b.candidate.score; });

    // The candidate's equation read over the whole input a piece at a time, as the search would
    // have each code come out and as Decode gives it: only a piece of each is held.
    auto verify = [&](Found& found) {
        const Equation& equation = found.candidate.equation;
        const Layout& layout = layouts[found.layout];
        const bool file = !found.candidate.kind.empty();
        const bool asPoints = found.candidate.unicode || (options.unicode && !file);
        decoder::DecodeRequest request;
        request.equation = equation.text();
        request.separator = layout.separator;
        if (options.unicode && !file)
            request.range = decoder::CodeRange::Unicode;
        request.decimalSeparator = options.decimalSeparator;
        decoder::Decoding decoding(std::move(request), engines, options.cancel);
        ElementReader reader(layout, options.decimalSeparator);
        std::vector<Element> elements;
        std::u16string expected; // what the decoding has still to give
        std::u16string kept;     // with wholeText and code points, all of it
        std::vector<uint8_t> bytes;
        std::string whole; // with wholeText, the candidate's text as the search writes it
        const auto expect = [&]() {
            for (const Element& e : elements) {
                const int64_t c = equation.decode(e.code, e.index);
                if (asPoints) {
                    const std::optional<decoder::Utf16Units> units = c < INT32_MIN || c > INT32_MAX
                        ? std::nullopt
                        : decoder::codeToUnicode(int32_t(c));
                    if (!units || (!found.candidate.unicode && symbolOf(c) == kNotPrintable))
                        return false;
                    expected.push_back(units->first);
                    if (units->second != 0)
                        expected.push_back(units->second);
                    continue;
                }
                const std::optional<char16_t> character = decoder::codeToCharacter(int32_t(c));
                if (!character || (!file && symbolOf(c) == kNotPrintable))
                    return false;
                expected.push_back(*character);
                if (file)
                    bytes.push_back(uint8_t(c));
                if (options.wholeText)
                    whole.push_back(char(c));
            }
            elements.clear();
            return true;
        };
        // The decoding's text so far against what was expected of it.
        const auto agrees = [&](std::u16string& text) {
            if (text.size() > expected.size() || expected.compare(0, text.size(), text) != 0)
                return false;
            if (options.wholeText && asPoints)
                kept.append(text);
            expected.erase(0, text.size());
            text.clear();
            return true;
        };
        constexpr size_t kPiece = size_t(1) << 16;
        for (size_t at = 0; at < encoded.size(); at += kPiece) {
            const std::u16string_view piece = encoded.substr(at, kPiece);
            reader.feed(piece, elements);
            decoding.feed(piece);
            if (!expect() || !agrees(decoding.text()))
                return false;
        }
        reader.finish(elements);
        decoder::DecodeOutcome decoded = decoding.finish();
        if (decoded.end == decoder::DecodeEnd::NoEngine) {
            result.engineError = decoded.engineError;
            return false;
        }
        result.cancelled = decoded.end == decoder::DecodeEnd::Cancelled;
        if (decoded.end != decoder::DecodeEnd::Done || !expect() || !agrees(decoded.text) ||
            !expected.empty())
            return false;
        // The whole file, not only the start the search saw, names it.
        if (file) {
            if (std::optional<std::string> kind = describeFile(bytes))
                found.candidate.kind = std::move(*kind);
        }
        if (options.wholeText) {
            found.candidate.text = asPoints ? codepage::toUtf8(kept) : std::move(whole);
            found.candidate.unicode = asPoints;
        }
        return true;
    };
    std::unordered_set<std::string> listed;
    bool fileListed = false;
    for (Found& found : pool) {
        if (result.candidates.size() >= options.count || result.engineError || result.cancelled)
            break;
        const bool file = !found.candidate.kind.empty();
        if ((file && fileListed) || listed.contains(found.candidate.text) || !verify(found))
            continue;
        // Read as code points, codes 128 to 159 are not the Windows-1252 characters the trigram
        // model saw: the text is what Decode gives with the Unicode range.
        if (options.unicode && !file && !found.candidate.unicode) {
            std::u16string points;
            for (const char c : found.candidate.text)
                points.push_back(char16_t(uint8_t(c)));
            found.candidate.text = codepage::toUtf8(points);
            found.candidate.unicode = true;
            if (listed.contains(found.candidate.text))
                continue;
        }
        fileListed = fileListed || file;
        listed.insert(found.candidate.text);
        result.candidates.push_back(std::move(found.candidate));
    }
    if (result.cancelled || result.engineError)
        result.candidates.clear();
    return result;
}

std::string previewOf(const Candidate& candidate)
{
    if (!candidate.kind.empty())
        return candidate.kind;
    if (!candidate.unicode)
        return previewOf(candidate.text);
    std::u16string out;
    for (const char16_t c : codepage::fromUtf8(candidate.text).substr(0, 60)) {
        switch (c) {
        case u'\\': out += u"\\\\"; break;
        case u'\t': out += u"\\t"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        default: out.push_back(c);
        }
    }
    return codepage::toUtf8(out);
}

std::string previewOf(std::string_view text, size_t length)
{
    std::u16string out;
    for (const char c : text.substr(0, length)) {
        switch (c) {
        case '\\': out += u"\\\\"; break;
        case '\t': out += u"\\t"; break;
        case '\n': out += u"\\n"; break;
        case '\r': out += u"\\r"; break;
        default: out.push_back(codepage::windows1252ToUnicode(uint8_t(c)));
        }
    }
    return codepage::toUtf8(out);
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
