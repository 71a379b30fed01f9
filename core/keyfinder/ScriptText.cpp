// Texts in one script other than Latin: each letter costs what its share of its script's letters
// in translated messages says (a charge per character class for scripts not counted), spaces,
// digits and punctuation per class; the one key that puts spaces and punctuation back where they
// were and the common letters where they belong is the cheapest.
#include "core/keyfinder/ScriptText.h"

#include "base/codepage/Utf8.h"
#include "core/decoder/CharacterConversion.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <tuple>
#include <unordered_map>

namespace keyfinder {

namespace {

// Keys tried: beyond these a text leaves the Basic Multilingual Plane for planes mostly unassigned.
constexpr int64_t kWidestKey = 0xFFFF;
// A run of letters longer than this is no word of a script written with spaces (Georgian and
// Dravidian words of thirty letters are common enough).
constexpr size_t kLongestWord = 40;
// The keys are worked out from the most frequent codes, each taken for a space, a punctuation
// mark, a digit or a common letter: a text of any length has one of those among them.
constexpr size_t kAnchoredCodes = 6;
constexpr size_t kAnchorLetters = 8;
constexpr size_t kAnchorHan = 48; // Han texts are written without spaces, over many characters
// Each key is first judged on the most frequent codes, then the best on all of them.
constexpr size_t kFirstCodes = 24;
constexpr size_t kFinalists = 32;

// Hiragana, Katakana and Han are written together.
UScriptCode family(UScriptCode script)
{
    switch (script) {
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA: return USCRIPT_HAN;
    default: return script;
    }
}

UScriptCode scriptOf(UChar32 c)
{
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode own = uscript_getScript(c, &error);
    return U_FAILURE(error) ? USCRIPT_INVALID_CODE : own;
}

// The letters counted in Debian's translated messages (model/SOURCES.md), by code point.
struct LetterCost {
    char32_t code;
    uint8_t cost;
};
constexpr LetterCost kLetters[] = {
#include "core/keyfinder/model/letters.inc"
};
struct ScriptCosts {
    const char* script;
    uint8_t unseen; // a letter not counted
    uint8_t mean;   // of the letters of its texts
};
constexpr ScriptCosts kScripts[] = {
#include "core/keyfinder/model/letters-scripts.inc"
};
constexpr double kLetterScale = 16;
// What being a letter costs, in nats: about four characters in five of such texts are.
constexpr double kLetterShare = 0.22;
// A letter costs this much more than its script's mean, whatever that mean is: a script of
// thousands of characters tells more per letter, yet its texts read as well as any.
constexpr double kTypicalLetter = 3.3;
constexpr double kLeastLetter = 0.25;

const LetterCost* counted(UChar32 c)
{
    const auto it = std::lower_bound(std::begin(kLetters), std::end(kLetters), char32_t(c),
        [](const LetterCost& l, char32_t code) { return l.code < code; });
    return it != std::end(kLetters) && it->code == char32_t(c) ? it : nullptr;
}

// The cost of a letter or mark of `script` (its own, not its family) from its counts; none for a
// script not counted.
std::optional<double> countedCost(UChar32 c, UScriptCode script)
{
    static const std::vector<std::pair<UScriptCode, const ScriptCosts*>> scripts = [] {
        std::vector<std::pair<UScriptCode, const ScriptCosts*>> v;
        for (const ScriptCosts& s : kScripts) {
            const int32_t code = u_getPropertyValueEnum(UCHAR_SCRIPT, s.script);
            if (code != UCHAR_INVALID_CODE)
                v.emplace_back(UScriptCode(code), &s);
        }
        return v;
    }();
    for (const auto& [s, costs] : scripts) {
        if (s != script)
            continue;
        const LetterCost* l = counted(c);
        const double cost = (l ? l->cost : costs->unseen) / kLetterScale;
        return kLetterShare +
            std::max(kLeastLetter, kTypicalLetter + cost - costs->mean / kLetterScale);
    }
    return std::nullopt;
}

// Plain characters the most frequent codes are taken for: the commonest letters of each script
// counted, and the punctuation of texts written without spaces.
const std::vector<char32_t>& anchors()
{
    static const std::vector<char32_t> all = [] {
        std::vector<std::tuple<UScriptCode, uint8_t, char32_t>> byScript;
        for (const LetterCost& l : kLetters)
            byScript.emplace_back(scriptOf(UChar32(l.code)), l.cost, l.code);
        std::sort(byScript.begin(), byScript.end());
        std::vector<char32_t> v = {0x3001, 0x3002, 0xFF0C, 0xFF1A, 0xFF08, 0xFF09, 0x300C, 0x300D};
        size_t taken = 0;
        for (size_t i = 0; i < byScript.size(); ++i) {
            const UScriptCode script = std::get<0>(byScript[i]);
            taken = i > 0 && std::get<0>(byScript[i - 1]) == script ? taken + 1 : 0;
            if (taken < (script == USCRIPT_HAN ? kAnchorHan : kAnchorLetters))
                v.push_back(std::get<2>(byScript[i]));
        }
        return v;
    }();
    return all;
}

// What one character is in such a text: its cost, and the script of a letter or mark.
struct Verdict {
    bool possible = false; // false: no such text holds it
    bool letter = false;   // a letter or a mark, part of a word
    // The letter's script family; USCRIPT_COMMON for one of several scripts (the prolonged sound
    // mark of both kana), USCRIPT_INHERITED for a mark of any script.
    UScriptCode script = USCRIPT_INVALID_CODE;
    double cost = 0;
};

// Whether a character of several scripts is written in `script`'s family.
bool writtenIn(UChar32 c, UScriptCode script)
{
    UScriptCode scripts[16];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = uscript_getScriptExtensions(c, scripts, 16, &error);
    for (int32_t i = 0; i < n && U_SUCCESS(error); ++i) {
        if (family(scripts[i]) == script)
            return true;
    }
    return false;
}

bool outsideScripts(UScriptCode s)
{
    return s == USCRIPT_INVALID_CODE || s == USCRIPT_LATIN || s == USCRIPT_COMMON ||
        s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN;
}

// The family of a letter or mark of no one script: one of its script extensions, none when they
// are all Latin or none at all.
UScriptCode sharedFamily(UChar32 c)
{
    UScriptCode scripts[16];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = uscript_getScriptExtensions(c, scripts, 16, &error);
    for (int32_t i = 0; i < n && U_SUCCESS(error); ++i) {
        if (!outsideScripts(family(scripts[i])))
            return family(scripts[i]);
    }
    return USCRIPT_INVALID_CODE;
}

Verdict judgeCode(int64_t code)
{
    Verdict v;
    if (code < 9 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return v;
    const UChar32 c = UChar32(code);
    if (c == ' ') {
        v.cost = 2;
    } else if (c == '\n' || c == '\r' || c == '\t') {
        v.cost = 3;
    } else if (c < 32) {
        return v;
    } else {
        const int8_t type = u_charType(c);
        const uint32_t mask = U_MASK(type);
        if (mask & U_GC_L_MASK) {
            const UScriptCode own = scriptOf(c);
            UScriptCode s = family(own);
            if (s == USCRIPT_COMMON || s == USCRIPT_INHERITED) {
                if (sharedFamily(c) == USCRIPT_INVALID_CODE)
                    return v;
                s = USCRIPT_COMMON;
            } else if (outsideScripts(s)) {
                return v;
            }
            v.letter = true;
            v.script = s;
            if (const std::optional<double> cost = countedCost(c, own))
                v.cost = *cost;
            else if (s == USCRIPT_COMMON)
                v.cost = kLetterShare + kTypicalLetter;
            else // a script not counted, rarer than those that are
                v.cost = (type == U_UPPERCASE_LETTER ? 5 : 3.5) + 1.5;
        } else if (mask & U_GC_M_MASK) {
            // A vowel sign or a virama belongs to its script; a combining accent to any.
            const UScriptCode own = scriptOf(c);
            UScriptCode s = family(own);
            if (s == USCRIPT_COMMON || s == USCRIPT_INHERITED)
                s = sharedFamily(c) == USCRIPT_INVALID_CODE ? USCRIPT_INHERITED : USCRIPT_COMMON;
            else if (outsideScripts(s))
                return v;
            v.letter = true;
            v.script = s;
            v.cost = countedCost(c, own).value_or(5);
        } else if (mask & U_GC_P_MASK) {
            v.cost = 3;
        } else if (mask & U_GC_ND_MASK) {
            v.cost = 4.5;
        } else if (mask & U_GC_NO_MASK) {
            v.cost = 7; // a superscript or a fraction
        } else if (mask & (U_GC_ZS_MASK | U_GC_S_MASK)) {
            v.cost = 7;
        } else if ((c >= 0x200B && c <= 0x200F) || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
            (c >= 0x2066 && c <= 0x2069)) {
            v.cost = 5; // joiners, direction marks and the zero-width space between words
        } else {
            return v; // controls, formats, private use, unassigned
        }
    }
    // Presentation forms and other compatibility characters are rare in typed text.
    if (u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE) > U_DT_CANONICAL)
        v.cost += 2;
    v.possible = true;
    return v;
}

bool spaceless(UScriptCode script)
{
    switch (script) {
    case USCRIPT_HAN:
    case USCRIPT_THAI:
    case USCRIPT_LAO:
    case USCRIPT_KHMER:
    case USCRIPT_MYANMAR: return true;
    default: return false;
    }
}

struct Judge {
    UScriptCode script = USCRIPT_INVALID_CODE;
    size_t letters = 0;
    size_t total = 0;
    double nats = 0;
    std::vector<UChar32> shared; // letters of several scripts, checked once the script is known

    // False when the code cannot be in such a text.
    bool add(int64_t code, uint32_t count)
    {
        const Verdict v = judgeCode(code);
        if (!v.possible)
            return false;
        if (v.letter) {
            if (v.script == USCRIPT_COMMON) {
                if (script == USCRIPT_INVALID_CODE)
                    shared.push_back(UChar32(code));
                else if (!writtenIn(UChar32(code), script))
                    return false;
            } else if (v.script != USCRIPT_INHERITED) {
                if (script == USCRIPT_INVALID_CODE)
                    script = v.script;
                if (v.script != script)
                    return false;
            }
            letters += count;
        }
        total += count;
        nats += v.cost * count;
        return true;
    }

    // False when a letter of several scripts seen before the script was known is not of it.
    bool finish() const
    {
        return std::all_of(
            shared.begin(), shared.end(), [&](UChar32 c) { return writtenIn(c, script); });
    }
};

// The letters of a word so far after `code`, `run` before it: marks go on with the word
// without counting.
size_t wordRun(size_t run, int64_t code)
{
    if (code < 0 || code > 0x10FFFF)
        return 0;
    const uint32_t mask = U_MASK(u_charType(UChar32(code)));
    return mask & U_GC_L_MASK ? run + 1 : mask & U_GC_M_MASK ? run : 0;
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
    if (judge.script == USCRIPT_INVALID_CODE || !judge.finish() ||
        judge.letters * 2 < judge.total || (!spaceless(judge.script) && longestWord > kLongestWord))
        return std::nullopt;
    return -judge.nats / double(judge.total);
}

std::optional<double> scriptTextScore(std::span<const int64_t> codes)
{
    // Counted in place: an extracted array may hold millions of codes, of a few dozen values.
    std::unordered_map<int64_t, uint32_t> counts;
    for (const int64_t c : codes)
        ++counts[c];
    const std::vector<std::pair<int64_t, uint32_t>> distinct(counts.begin(), counts.end());
    size_t longest = 0;
    size_t run = 0;
    for (const int64_t c : codes) {
        run = wordRun(run, c);
        longest = std::max(longest, run);
    }
    return scriptTextScore(distinct, longest);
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
    // Judged on the first `codes` distinct codes: the mean cost, or none when one is impossible.
    std::vector<std::pair<int64_t, uint32_t>> plain(distinct.size());
    auto judged = [&](const Equation& equation, size_t codes) -> std::optional<double> {
        Judge judge;
        for (size_t d = 0; d < codes; ++d) {
            plain[d] = {equation.decode(distinct[d].first, 0), distinct[d].second};
            if (!judge.add(plain[d].first, plain[d].second))
                return std::nullopt;
        }
        return -judge.nats / double(judge.total);
    };

    // The keys under which a frequent code is a space, a punctuation mark, a digit or a common
    // letter. A plain code below 128 keeps the key's bits above the seventh as the code's own.
    const int64_t low = std::min_element(distinct.begin(), distinct.end())->first;
    const int64_t high = std::max_element(distinct.begin(), distinct.end())->first;
    const int64_t firstShift = std::max(-kWidestKey, high - 0x10FFFF);
    const int64_t lastShift = std::min(kWidestKey, low - 9);
    std::set<std::pair<Family, int64_t>> keys = {{Family::Identity, 0}};
    auto shift = [&](int64_t t) {
        if (t != 0 && t >= firstShift && t <= lastShift)
            keys.emplace(Family::Shift, t);
    };
    auto exclusive = [&](int64_t k) {
        if (low >= 0 && k >= 1 && k <= kWidestKey)
            keys.emplace(Family::Xor, k);
    };
    for (size_t d = 0; d < std::min(kAnchoredCodes, distinct.size()); ++d) {
        const int64_t c = distinct[d].first;
        for (int64_t p = 9; p < 128; ++p) {
            shift(c - p);
            exclusive(c ^ p);
        }
        for (const char32_t p : anchors()) {
            shift(c - int64_t(p));
            exclusive(c ^ int64_t(p));
        }
    }

    // The best on the most frequent codes, then judged on all of them.
    std::vector<std::tuple<double, uint64_t, Equation>> first;
    const size_t firstCodes = std::min(kFirstCodes, distinct.size());
    for (const auto& [family, key] : keys) {
        const Equation equation =
            family == Family::Identity ? Equation{} : Equation{family, 1, key};
        if (const std::optional<double> score = judged(equation, firstCodes))
            first.emplace_back(-*score, equation.complexity(), equation);
    }
    std::sort(first.begin(), first.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    if (first.size() > kFinalists)
        first.resize(kFinalists);
    std::vector<Scored> scored;
    for (const auto& [unused, complexity, equation] : first) {
        if (!judged(equation, distinct.size()))
            continue;
        // Word lengths need every code: they are checked on the best keys only.
        if (const std::optional<double> score = scriptTextScore(plain, 0))
            scored.push_back({*score, complexity, equation});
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
            run = wordRun(run, s.equation.decode(e.code, e.index));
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
