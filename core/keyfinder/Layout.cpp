// The separator and notation: the text cut into numbers and the runs between them, the most
// regular run taken as the separator, and each element read as the proposed equation reads it.
#include "core/keyfinder/Layout.h"

#include "base/engine/Digits.h"
#include "core/decoder/Decoding.h"
#include "core/decoder/Splitter.h"
#include "core/decoder/WrappedElement.h"

#include <algorithm>
#include <array>
#include <map>

namespace keyfinder {

namespace {

// The notations written before the digits, in the order they are matched (`\x` before `\`).
struct PrefixRow {
    std::u16string_view text;
    Radix radix;
    bool anyCase; // 0X as 0x: the engine's &H and &O take either case
};

constexpr std::array kPrefixes = {
    PrefixRow{u"0x", Radix::Hex, true}, PrefixRow{u"&H", Radix::Hex, true},
    PrefixRow{u"&O", Radix::Octal, true}, PrefixRow{u"\\x", Radix::Hex, false},
    PrefixRow{u"\\u", Radix::Hex, false}, PrefixRow{u"%", Radix::Hex, false},
    PrefixRow{u"\\", Radix::Octal, false}, // \110 in most languages, \72 (decimal) in Lua
};
constexpr int kBare = -1;

// Only the start of a long text is looked at to propose the separator.
constexpr size_t kLookedAt = 1 << 16;
// The layouts are compared by the codes they read in this many elements.
constexpr size_t kCountedElements = 4096;
// A run between two numbers longer than this is no separator.
constexpr size_t kLongestSeparator = 8;

int radixOf(Radix radix) { return radix == Radix::Hex ? 16 : radix == Radix::Octal ? 8 : 10; }

bool isDigitOf(char16_t c, Radix radix) { return script::radixDigit(c, radixOf(radix)) >= 0; }

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool startsWithPrefix(std::u16string_view text, size_t at, const PrefixRow& row)
{
    if (text.size() - at < row.text.size())
        return false;
    for (size_t k = 0; k < row.text.size(); ++k) {
        const char16_t c = text[at + k];
        if (row.anyCase ? upper(c) != upper(row.text[k]) : c != row.text[k])
            return false;
    }
    return true;
}

// The digits a prefix row reads: `\` takes decimal digits too, and the reading decides.
Radix tokenDigits(const PrefixRow& row) { return row.text == u"\\" ? Radix::Decimal : row.radix; }

// The value of the digits as CLng reads "&H..." or "&O...": up to FFFF an Integer, so 8000 to
// FFFF come out negative; std::nullopt past 32 bits.
std::optional<int64_t> radixValue(std::u16string_view digits, Radix radix)
{
    const int base = radixOf(radix);
    int64_t value = 0;
    for (const char16_t c : digits) {
        value = value * base + script::radixDigit(c, base);
        if (value > 0xFFFFFFFF)
            return std::nullopt;
    }
    if (radix == Radix::Decimal)
        return value <= INT32_MAX ? std::optional<int64_t>(value) : std::nullopt;
    if (value <= 0xFFFF)
        return value >= 0x8000 ? value - 0x10000 : value;
    return value > INT32_MAX ? value - (int64_t(1) << 32) : value;
}

struct Token {
    size_t start;
    size_t end;
    int prefix; // into kPrefixes, or kBare
};

std::vector<Token> tokens(std::u16string_view text)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < text.size()) {
        int prefix = kBare;
        size_t digits = i;
        for (size_t r = 0; r < kPrefixes.size(); ++r) {
            const PrefixRow& row = kPrefixes[r];
            const size_t after = i + row.text.size();
            if (startsWithPrefix(text, i, row) && after < text.size() &&
                isDigitOf(text[after], tokenDigits(row))) {
                prefix = int(r);
                digits = after;
                break;
            }
        }
        const Radix radix = prefix == kBare ? Radix::Hex : tokenDigits(kPrefixes[size_t(prefix)]);
        if (prefix == kBare && !isDigitOf(text[i], radix)) {
            ++i;
            continue;
        }
        size_t end = digits;
        while (end < text.size() && isDigitOf(text[end], radix))
            ++end;
        out.push_back({i, end, prefix});
        i = end;
    }
    return out;
}

// The prefix row an element starts with when digits of its kind fill the rest, or kBare.
int prefixOf(std::u16string_view element)
{
    for (size_t r = 0; r < kPrefixes.size(); ++r) {
        const PrefixRow& row = kPrefixes[r];
        if (startsWithPrefix(element, 0, row) && element.size() > row.text.size() &&
            std::all_of(element.begin() + std::ptrdiff_t(row.text.size()), element.end(),
                [&](char16_t c) { return isDigitOf(c, tokenDigits(row)); }))
            return int(r);
    }
    return kBare;
}

// The notations that digits after `prefix` may be in, simplest first.
void addNotations(std::vector<Layout>& layouts, const std::u16string& separator, int prefix,
    std::u16string_view prefixText, bool separatorFirst)
{
    const int64_t first = separatorFirst ? 1 : 0;
    if (prefix == kBare) {
        for (const Radix radix : {Radix::Decimal, Radix::Hex, Radix::Octal})
            layouts.push_back({separator, radix, {}, first});
        return;
    }
    const PrefixRow& row = kPrefixes[size_t(prefix)];
    const std::u16string text(prefixText);
    if (row.text == u"\\") {
        layouts.push_back({separator, Radix::Octal, text, first});
        layouts.push_back({separator, Radix::Decimal, text, first});
        return;
    }
    layouts.push_back({separator, row.radix, text, first});
}

} // namespace

std::u16string Layout::code() const
{
    const std::u16string token = u"%CHARCODE%";
    const std::u16string_view mark = radix == Radix::Hex ? u"&H" : u"&O";
    if (prefix.empty())
        return radix == Radix::Decimal ? token : u"CLng(\"" + std::u16string(mark) + token + u"\")";
    // &H and &O the engine reads itself.
    if (radix != Radix::Decimal && upper(prefix.back()) == upper(mark.back()) &&
        prefix.front() == u'&')
        return u"CLng(\"" + token + u"\")";
    const std::string start = std::to_string(prefix.size() + 1);
    const std::u16string mid =
        u"Mid(\"" + token + u"\", " + std::u16string(start.begin(), start.end()) + u")";
    if (radix == Radix::Decimal)
        return u"CLng(" + mid + u")";
    return u"CLng(\"" + std::u16string(mark) + u"\" & " + mid + u")";
}

// Split as Decode splits, the decimal notation read as direct mode reads it.
namespace {

decoder::DecodeRequest readRequest(
    const Layout& layout, char16_t decimalSeparator, size_t limit, std::u16string& unwrapped)
{
    decoder::DecodeRequest request;
    request.separator = layout.separator;
    request.decimalSeparator = decimalSeparator;
    request.readCodes = true;
    request.maxCodes = limit;
    if (layout.radix != Radix::Decimal || !layout.prefix.empty()) {
        request.readCode = [&layout, &unwrapped](
                               std::u16string_view element) -> std::optional<int64_t> {
            // As evaluation reads it, so that the candidates' checks decode the same numbers.
            element = decoder::withoutOuterLineBreaks(element, unwrapped);
            if (element.size() <= layout.prefix.size() ||
                element.compare(0, layout.prefix.size(), layout.prefix) != 0)
                return std::nullopt;
            const std::u16string_view digits = element.substr(layout.prefix.size());
            if (!std::all_of(digits.begin(), digits.end(),
                    [&](char16_t c) { return isDigitOf(c, layout.radix); }))
                return std::nullopt;
            return radixValue(digits, layout.radix);
        };
    }
    return request;
}

} // namespace

std::vector<Element> readElements(
    std::u16string_view text, const Layout& layout, char16_t decimalSeparator, size_t limit)
{
    std::u16string unwrapped;
    const decoder::DecodeOutcome read =
        decoder::Decoding::run(readRequest(layout, decimalSeparator, limit, unwrapped), text, {});
    std::vector<Element> elements;
    elements.reserve(read.codes.size());
    for (const decoder::ElementCode& code : read.codes)
        elements.push_back({int64_t(code.index), code.code});
    return elements;
}

ElementReader::ElementReader(const Layout& layout, char16_t decimalSeparator) :
    m_layout(layout), m_decoding(readRequest(m_layout, decimalSeparator, SIZE_MAX, m_unwrapped), {})
{
}

void ElementReader::feed(std::u16string_view piece, std::vector<Element>& out)
{
    m_decoding.feed(piece);
    take(m_decoding.codes(), out);
}

void ElementReader::finish(std::vector<Element>& out)
{
    decoder::DecodeOutcome read = m_decoding.finish();
    take(read.codes, out);
}

void ElementReader::take(std::vector<decoder::ElementCode>& codes, std::vector<Element>& out)
{
    for (const decoder::ElementCode& code : codes)
        out.push_back({int64_t(code.index), code.code});
    codes.clear();
}

std::vector<Layout> proposeLayouts(
    std::u16string_view text, std::u16string_view separator, char16_t decimalSeparator)
{
    std::vector<Layout> layouts;
    const std::u16string_view start = text.substr(0, kLookedAt);
    if (!separator.empty()) {
        // The notation of most elements.
        std::map<int, size_t> prefixes;
        std::map<int, std::u16string_view> spelled;
        decoder::Splitter split(start, separator);
        std::u16string_view element;
        while (split.hasSeparator() && split.next(element)) {
            if (element.empty())
                continue;
            const int prefix = prefixOf(element);
            ++prefixes[prefix];
            spelled.emplace(prefix,
                element.substr(0, prefix == kBare ? 0 : kPrefixes[size_t(prefix)].text.size()));
        }
        int prefix = kBare;
        size_t most = 0;
        for (const auto& [p, n] : prefixes) {
            if (n > most || (n == most && p == kBare)) {
                most = n;
                prefix = p;
            }
        }
        addNotations(layouts, std::u16string(separator), prefix, spelled[prefix],
            text.starts_with(separator));
    } else {
        const std::vector<Token> found = tokens(start);
        if (found.size() < 2)
            return layouts;
        std::map<std::u16string_view, std::pair<size_t, size_t>> gaps; // count, first seen
        std::array<size_t, kPrefixes.size() + 1> prefixes{};
        for (size_t t = 0; t < found.size(); ++t) {
            ++prefixes[size_t(found[t].prefix + 1)];
            if (t == 0)
                continue;
            const std::u16string_view gap =
                start.substr(found[t - 1].end, found[t].start - found[t - 1].end);
            if (gap.size() <= kLongestSeparator) {
                auto& entry = gaps.try_emplace(gap, 0, t).first->second;
                ++entry.first;
            }
        }
        const int prefix =
            int(std::max_element(prefixes.begin(), prefixes.end()) - prefixes.begin()) - 1;
        std::u16string_view prefixText;
        for (const Token& t : found) {
            if (t.prefix == prefix) {
                prefixText = start.substr(
                    t.start, prefix == kBare ? 0 : kPrefixes[size_t(prefix)].text.size());
                break;
            }
        }
        std::u16string_view best;
        std::pair<size_t, size_t> bestEntry{0, 0};
        for (const auto& [gap, entry] : gaps) {
            if (entry.first > bestEntry.first ||
                (entry.first == bestEntry.first && entry.second < bestEntry.second)) {
                best = gap;
                bestEntry = entry;
            }
        }
        if (bestEntry.first == 0)
            return layouts;
        if (!best.empty()) {
            addNotations(layouts, std::u16string(best), prefix, prefixText, text.starts_with(best));
        } else if (prefix != kBare) {
            // Nothing between the codes: the prefix itself is the separator.
            const std::u16string sep(prefixText);
            addNotations(layouts, sep, kBare, {}, text.starts_with(sep));
            if (kPrefixes[size_t(prefix)].text != u"\\") {
                const Radix radix = kPrefixes[size_t(prefix)].radix;
                std::erase_if(layouts, [&](const Layout& l) { return l.radix != radix; });
            } else {
                std::erase_if(layouts, [](const Layout& l) { return l.radix == Radix::Hex; });
            }
        }
    }
    // Only the layouts that read the most codes: a hex list read as decimal loses its 6c.
    std::vector<size_t> counts;
    size_t most = 0;
    for (const Layout& layout : layouts) {
        // The codes among the first few thousand elements.
        std::u16string_view first = start;
        decoder::Splitter split(start, layout.separator);
        std::u16string_view piece;
        for (size_t p = 0; p < kCountedElements && split.next(piece); ++p)
            first = start.substr(0, size_t(piece.data() + piece.size() - start.data()));
        counts.push_back(readElements(first, layout, decimalSeparator).size());
        most = std::max(most, counts.back());
    }
    std::vector<Layout> kept;
    for (size_t l = 0; l < layouts.size(); ++l) {
        if (most > 0 && counts[l] == most)
            kept.push_back(std::move(layouts[l]));
    }
    return kept;
}

std::u16string separatorOption(std::u16string_view separator)
{
    std::u16string out;
    for (const char16_t c : separator) {
        switch (c) {
        case u'\\': out += u"\\\\"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

} // namespace keyfinder
