// Texts in one script other than Latin: a charge per character class rather than a trained model,
// so that no script needs a corpus; the one key that puts spaces and punctuation back where they
// were is the cheapest.
#include "core/keyfinder/ScriptText.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/CharacterConversion.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>

namespace keyfinder {

namespace {

// Keys tried: beyond these a text leaves the Basic Multilingual Plane for planes mostly unassigned.
constexpr int64_t kWidestKey = 0xFFFF;
// A run of letters longer than this is no word of a script written with spaces.
constexpr size_t kLongestWord = 24;

// Hiragana, Katakana and Han are written together; so are Hangul and Han.
UScriptCode family(UScriptCode script)
{
    switch (script) {
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA: return USCRIPT_HAN;
    default: return script;
    }
}

// The Han characters most common in translated program messages (model/SOURCES.md).
constexpr char32_t kCommonHan[] = {
#include "core/keyfinder/model/han.inc"
};

bool commonHan(UChar32 c)
{
    static const std::vector<char32_t> sorted = [] {
        std::vector<char32_t> v(std::begin(kCommonHan), std::end(kCommonHan));
        std::sort(v.begin(), v.end());
        return v;
    }();
    return std::binary_search(sorted.begin(), sorted.end(), char32_t(c));
}

// Scripts written by many: a wrong key that lands in another, rarer script costs more.
bool widelyWritten(UScriptCode script)
{
    switch (script) {
    case USCRIPT_CYRILLIC:
    case USCRIPT_GREEK:
    case USCRIPT_HEBREW:
    case USCRIPT_ARABIC:
    case USCRIPT_HAN:
    case USCRIPT_HANGUL:
    case USCRIPT_ARMENIAN:
    case USCRIPT_GEORGIAN:
    case USCRIPT_THAI:
    case USCRIPT_DEVANAGARI: return true;
    default: return false;
    }
}

bool spaceless(UScriptCode script) { return script == USCRIPT_HAN || script == USCRIPT_THAI; }

struct Judge {
    UScriptCode script = USCRIPT_INVALID_CODE;
    size_t letters = 0;
    size_t total = 0;
    double nats = 0;

    // False when the code cannot be in such a text.
    bool add(int64_t code, uint32_t count)
    {
        if (code < 9 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        const UChar32 c = UChar32(code);
        double cost = 0;
        total += count;
        if (c == ' ') {
            cost = 2;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            cost = 3;
        } else if (c < 32) {
            return false;
        } else {
            const int8_t type = u_charType(c);
            const uint32_t mask = U_MASK(type);
            if (mask & U_GC_L_MASK) {
                UErrorCode error = U_ZERO_ERROR;
                const UScriptCode own = uscript_getScript(c, &error);
                const UScriptCode s = family(own);
                if (U_FAILURE(error) || s == USCRIPT_LATIN || s == USCRIPT_COMMON ||
                    s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN)
                    return false;
                if (script == USCRIPT_INVALID_CODE)
                    script = s;
                if (s != script)
                    return false;
                letters += count;
                if (own == USCRIPT_HAN)
                    cost = commonHan(c) ? 4.5 : 7;
                else if (s == USCRIPT_HAN)
                    cost = 4.5; // kana
                else if (s == USCRIPT_HANGUL && c >= 0xAC00)
                    cost = 5.5; // a syllable among eleven thousand
                else
                    cost = (type == U_UPPERCASE_LETTER ? 5 : 3.5) + (widelyWritten(s) ? 0 : 1.5);
            } else if (mask & U_GC_M_MASK) {
                cost = 5;
            } else if (mask & U_GC_P_MASK) {
                cost = 3;
            } else if (mask & U_GC_ND_MASK) {
                cost = 4.5;
            } else if (mask & (U_GC_ZS_MASK | U_GC_S_MASK)) {
                cost = 7;
            } else if ((c >= 0x200C && c <= 0x200F) || c == 0x061C ||
                (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
                cost = 5; // joiners and direction marks, common in right-to-left texts
            } else {
                return false; // controls, formats, private use, unassigned
            }
        }
        // Presentation forms and other compatibility characters are rare in typed text.
        if (u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE) > U_DT_CANONICAL)
            cost += 2;
        nats += cost * count;
        return true;
    }
};

bool isLetter(int64_t code)
{
    return code >= 0 && code <= 0x10FFFF && (U_MASK(u_charType(UChar32(code))) & U_GC_L_MASK);
}

} // namespace

std::optional<double> scriptTextScore(
    std::span<const std::pair<int64_t, uint32_t>> distinct, size_t longestWord)
{
    Judge judge;
    for (const auto& [code, count] : distinct) {
        if (!judge.add(code, count))
            return std::nullopt;
    }
    if (judge.script == USCRIPT_INVALID_CODE || judge.letters * 2 < judge.total ||
        (!spaceless(judge.script) && longestWord > kLongestWord))
        return std::nullopt;
    return -judge.nats / double(judge.total);
}

std::vector<Candidate> searchScriptKeys(std::span<const Element> elements, size_t count)
{
    std::vector<Candidate> found;
    if (elements.empty())
        return found;
    // Most frequent first: a wrong key fails on the first codes it makes impossible.
    std::vector<std::pair<int64_t, uint32_t>> distinct;
    {
        std::vector<int64_t> codes;
        for (const Element& e : elements)
            codes.push_back(e.code);
        std::sort(codes.begin(), codes.end());
        for (const int64_t c : codes) {
            if (distinct.empty() || distinct.back().first != c)
                distinct.emplace_back(c, 0);
            ++distinct.back().second;
        }
        std::stable_sort(distinct.begin(), distinct.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
    }
    struct Scored {
        double score;
        uint64_t complexity;
        Equation equation;
    };
    std::vector<Scored> scored;
    std::vector<std::pair<int64_t, uint32_t>> plain(distinct.size());
    auto tryKey = [&](const Equation& equation) {
        Judge judge;
        for (size_t d = 0; d < distinct.size(); ++d) {
            plain[d] = {equation.decode(distinct[d].first, 0), distinct[d].second};
            if (!judge.add(plain[d].first, plain[d].second))
                return;
        }
        // Word lengths need every code: they are checked on the best keys only.
        if (const std::optional<double> score = scriptTextScore(plain, 0))
            scored.push_back({*score, equation.complexity(), equation});
    };
    tryKey(Equation{});
    const auto [lo, hi] = std::minmax_element(distinct.begin(), distinct.end());
    const int64_t low = lo->first;
    const int64_t high = hi->first;
    for (int64_t t = std::max(-kWidestKey, high - 0x10FFFF); t <= std::min(kWidestKey, low - 9);
         ++t) {
        if (t != 0)
            tryKey(Equation{Family::Shift, 1, t});
    }
    if (low >= 0) {
        for (int64_t k = 1; k <= kWidestKey; ++k)
            tryKey(Equation{Family::Xor, 1, k});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        return a.score != b.score ? a.score > b.score : a.complexity < b.complexity;
    });
    for (const Scored& s : scored) {
        if (found.size() >= count)
            break;
        size_t longest = 0;
        size_t run = 0;
        for (const Element& e : elements) {
            run = isLetter(s.equation.decode(e.code, e.index)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        for (size_t d = 0; d < distinct.size(); ++d)
            plain[d] = {s.equation.decode(distinct[d].first, 0), distinct[d].second};
        if (!scriptTextScore(plain, longest))
            continue;
        std::u16string text;
        for (const Element& e : elements) {
            const decoder::Utf16Units units =
                *decoder::codeToUnicode(int32_t(s.equation.decode(e.code, e.index)));
            text.push_back(units.first);
            if (units.second != 0)
                text.push_back(units.second);
        }
        Candidate candidate{s.equation, codepage::toUtf8(text), s.score, {}, {}};
        candidate.unicode = true;
        if (std::none_of(found.begin(), found.end(),
                [&](const Candidate& c) { return c.text == candidate.text; }))
            found.push_back(std::move(candidate));
    }
    return found;
}

} // namespace keyfinder
