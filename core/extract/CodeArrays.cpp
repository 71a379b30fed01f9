// Finds the character-code arrays in script or log text: calls, chains of calls, literals, bare lists.
#include "core/extract/CodeArrays.h"

#include "core/extract/Spill.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

namespace extract {
namespace {

enum class Shape : uint8_t {
    Call,     // the name, spaces, then ( codes )
    Cast,     // the name, then one code: a number or ( expression )
    CastList, // the name, then ( codes ) or @( codes )
};

// Names whose language only the joiner of their chain tells, and String's methods, whose
// expression starts at the receiver.
enum class Family : uint8_t { Other, Chr, Char, String };

struct Pattern {
    std::string_view name; // lower case, matched in any letter case
    Shape shape;
    bool chains;       // joined to its neighbours by & + || or . into one array
    Kind kind;         // of the array when it stands alone
    Language language; // where the name alone tells it
    Family family = Family::Other;
};

// The names that mark an array. A name made of word characters is matched as a whole word.
constexpr Pattern kPatterns[] = {
    {"fromcharcode", Shape::Call, true, Kind::Call, Language::JavaScript,
        Family::String}, // String.fromCharCode(72)
    {"fromcodepoint", Shape::Call, true, Kind::Call, Language::JavaScript, Family::String},
    {"chr", Shape::Call, true, Kind::Call, Language::None, Family::Chr}, // VBScript, PHP, Perl, ...
    {"chr$", Shape::Call, true, Kind::Call, Language::VBScript},
    {"chrw", Shape::Call, true, Kind::Call, Language::VBScript},
    {"chrw$", Shape::Call, true, Kind::Call, Language::VBScript},
    {"chrb", Shape::Call, true, Kind::Call, Language::VBScript},
    {"chrb$", Shape::Call, true, Kind::Call, Language::VBScript},
    {"char", Shape::Call, true, Kind::Call, Language::None, Family::Char}, // SQL, spreadsheets, C++
    {"nchar", Shape::Call, true, Kind::Call, Language::Sql},               // SQL Server
    {"unichr", Shape::Call, true, Kind::Call, Language::Python},           // Python 2
    {"array", Shape::Call, false, Kind::Array, Language::VBScript},        // Array(72, 105)
    {"@", Shape::Call, false, Kind::Array, Language::PowerShell},          // @(72, 105)
    {"[char]", Shape::Cast, true, Kind::Call, Language::PowerShell},       // [char]72
    {"(char)", Shape::Cast, true, Kind::Call, Language::None},             // C, C#, Java (char)72
    {"[char[]]", Shape::CastList, false, Kind::Array, Language::PowerShell},
    {"[byte[]]", Shape::CastList, false, Kind::Array, Language::PowerShell},
};
constexpr size_t kLongestName = 13;

enum class Joiner : uint8_t { Ampersand, Plus, Bars, Dot };

Language joinedLanguage(Family family, Joiner joiner)
{
    if (family == Family::Chr)
        return joiner == Joiner::Ampersand ? Language::VBScript
            : joiner == Joiner::Dot        ? Language::Php
            : joiner == Joiner::Bars       ? Language::Sql
                                           : Language::None;
    if (family == Family::Char && (joiner == Joiner::Plus || joiner == Joiner::Bars))
        return Language::Sql;
    return Language::None;
}

// How many codes a list needs when no name above stands before it.
struct ListRule {
    size_t codes;
    size_t hexCodes;     // 0x or &H codes; fewer suffice, as a prose number is rarely hex
    bool onlyCharacters; // every code 0 to 10FFFF: the addresses of a memory dump are no text
};
constexpr ListRule kLiteral{2, 2, false}; // [72, 105] and {72, 105}; one code is often a subscript
constexpr ListRule kBare{8, 3, true};     // (72, 101, ...), x(72, 101, ...) and no brackets

// Words after which brackets open a list, not a subscript: `for c in[105, 100]`.
constexpr std::string_view kKeywords[] = {"in", "of", "return", "yield", "await", "case", "then",
    "else", "do", "and", "or", "not", "new", "print", "echo", "puts", "throw", "typeof", "void",
    "is", "as", "if", "elif", "while", "when", "foreach", "from"};
constexpr size_t kLongestKeyword = 7;

// Parentheses deeper than this make an argument no constant code.
constexpr int kMaxDepth = 64;

// Bounds that keep every decision local, so that a stream needs only a window of its input:
constexpr size_t kLookBehind = 1024; // a rule looks back at most this far over spaces or a word
constexpr size_t kMaxWord = 256;     // a longer word is no name; it is passed over in parts
constexpr size_t kMaxDigits = 256;   // a longer literal is no code
constexpr size_t kMaxGap = 65536;    // more spacing than this between two parts ends an expression
constexpr size_t kMaxItem = size_t(1) << 20; // a longer expression is no code: it is not held

enum : uint8_t {
    kWord = 1,
    kDigit = 2,
    kBlank = 4,
    kBreak = 8,
    kSpace = 16,
    kInert = 32,        // starts nothing: a step there only moves on
    kNameStart = 64,    // a letter a word name starts with, in either case
    kJoinsNumber = 128, // a point, sign, slash or colon: a number next to it is part of more
};

constexpr std::array<uint8_t, 128> kAscii = [] {
    std::array<uint8_t, 128> table{};
    for (int c = 0; c < 128; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        uint8_t flags = 0;
        if (letter || digit || c == '_' || c == '$')
            flags |= kWord;
        if (digit)
            flags |= kDigit;
        if (c == ' ' || c == '\t')
            flags |= kBlank | kSpace;
        if (c == '\n' || c == '\r')
            flags |= kBreak | kSpace;
        if (c == '\f' || c == '\v')
            flags |= kSpace;
        if (!(flags & kWord) && std::string_view("[{(@&").find(char(c)) == std::string_view::npos)
            flags |= kInert;
        if (std::string_view(".-+*/:#%^\\").find(char(c)) != std::string_view::npos)
            flags |= kJoinsNumber;
        table[size_t(c)] = flags;
    }
    for (const Pattern& p : kPatterns) {
        const char first = p.name.front();
        if (first >= 'a' && first <= 'z') {
            table[size_t(first)] |= kNameStart;
            table[size_t(first - 32)] |= kNameStart;
        }
    }
    return table;
}();

uint32_t lower(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

int hexValue(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    c = lower(c);
    return c >= 'a' && c <= 'f' ? int(c - 'a' + 10) : -1;
}

// Line and column of each position, counted as the text goes by.
template <class Unit>
class TextPositions {
public:
    size_t counted() const { return m_at; }
    size_t line() const { return m_line; }
    size_t column() const { return m_column + (m_expect > 0 ? m_pending : 0); }

    // `text` holds the units from `base` on; counts those before `to`.
    void advance(std::basic_string_view<Unit> text, size_t base, size_t to)
    {
        for (; m_at < to; ++m_at) {
            const uint32_t c = uint32_t(std::make_unsigned_t<Unit>(text[m_at - base]));
            if (c >= 0x20 && c < 0x80 && m_expect == 0) {
                ++m_column;
                m_afterReturn = false;
                m_afterHigh = false;
            } else {
                take(c);
            }
        }
    }

private:
    void take(uint32_t c)
    {
        if constexpr (sizeof(Unit) == 1) {
            if (m_expect > 0) {
                if (c >= m_low && c <= m_high) {
                    ++m_pending;
                    m_low = 0x80;
                    m_high = 0xBF;
                    if (--m_expect == 0)
                        m_pending = 0;
                    return;
                }
                m_column += m_pending; // a broken sequence: each of its bytes counts
                m_expect = 0;
                m_pending = 0;
            }
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' || !m_afterReturn) {
                ++m_line;
                m_column = 1;
            }
            m_afterHigh = false;
        } else {
            countCharacter(c);
        }
        m_afterReturn = c == '\r';
    }

    void countCharacter(uint32_t c)
    {
        if constexpr (sizeof(Unit) == 1) {
            ++m_column;
            if (c < 0xC2 || c > 0xF4)
                return;
            m_expect = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
            m_low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
            m_high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
        } else {
            const bool low = c >= 0xDC00 && c <= 0xDFFF;
            if (!(low && m_afterHigh))
                ++m_column;
            m_afterHigh = c >= 0xD800 && c <= 0xDBFF;
        }
    }

    size_t m_at = 0;
    size_t m_line = 1;
    size_t m_column = 1;
    bool m_afterReturn = false;
    bool m_afterHigh = false;
    int m_expect = 0;     // UTF-8 continuation bytes still to come
    size_t m_pending = 0; // continuation bytes seen of the sequence open
    uint32_t m_low = 0x80;
    uint32_t m_high = 0xBF;
};

// A code and where it ends, or none: two words, so that it is handed back in registers, which
// the parse of each nesting level does several times.
struct Number {
    Number() = default; // none
    Number(int64_t code, bool hex, size_t end) : value(code), m_endHex((end << 1) | size_t(hex)) {}

    explicit operator bool() const { return m_endHex != kNone; }
    bool hex() const { return m_endHex & 1; } // written in hex only: counts towards kBare.hexCodes
    size_t end() const { return m_endHex >> 1; }
    void setEnd(size_t end) { m_endHex = (end << 1) | (m_endHex & 1); }

    int64_t value = 0;

private:
    static constexpr size_t kNone = ~size_t(0);
    size_t m_endHex = kNone;
};

struct Codes {
    explicit Codes(bool spill = false, const std::function<void()>* onSpill = nullptr) :
        codes(spill, onSpill)
    {
    }
    CodeStore codes;
    size_t hexCodes = 0;
    size_t end = 0;
};

// How far a long expression had been read when its step ran out of window: the step, taken again
// with more window, goes on from there instead of reading it all again.
struct Resume {
    enum class What : uint8_t { None, List, BareList, Chain };
    What what = What::None;
    size_t at = 0;      // in the text: the opening bracket (List), the step's position (others)
    uint32_t close = 0; // List
    size_t from = 0;    // in the text: the next item (List), the end of the last one (others)
    Codes codes;
    bool lastHex = false;    // BareList: the last code, which hex codes may follow without a comma
    std::vector<Span> items; // Chain
    size_t itemCount = 0;    // Chain
    Language language = Language::None;
};

// Worth remembering: a shorter expression is read again in less time than it takes to keep it.
constexpr size_t kResumeCodes = 256;

// Positions past a long array are counted this much at a time.
constexpr size_t kCountedAtOnce = size_t(4) << 20;

// Where the depth limit stopped a parse: a group `(` or a sign, and the depth it was reached at.
struct DepthFailure {
    size_t at = 0; // in the text
    bool group = false;
    int depth = 0;
};

// What a parenthesised group gives wherever it is met. A group's value does not depend on its
// context, only whether it fits under the depth limit does; remembering both makes a run of `(`
// or of unclosed nesting cost one pass, not one pass per parenthesis.
struct Group {
    enum class State : uint8_t { Fits, Never, TooDeep } state = State::Never;
    int64_t value = 0;
    bool hex = false;
    size_t end = 0;       // in the text
    int need = 0;         // Fits: it fits at depths up to kMaxDepth - need
    int triedDepth = 0;   // TooDeep: it does not fit at this depth or deeper, and failed first at
    DepthFailure failure; // `failure`, whose depth counts from the group's
};

// Remembered groups, by where they open: a direct-mapped table, as only groups near the step
// being taken are asked for again. One pushed out by another is only worked out anew.
class GroupCache {
public:
    const Group* find(size_t at) const
    {
        if (m_slots.empty())
            return nullptr;
        const Slot& slot = m_slots[at & kMask];
        return slot.key == at + 1 && slot.generation == m_generation ? &slot.group : nullptr;
    }

    // The entry for the group at `at`, to be filled in place: a group built apart and copied in
    // costs a stall on every level of nesting.
    Group& put(size_t at)
    {
        if (m_slots.empty())
            m_slots.resize(kSlots);
        Slot& slot = m_slots[at & kMask];
        slot.key = at + 1;
        slot.generation = m_generation;
        return slot.group;
    }

    void clear()
    {
        if (++m_generation == 0) {
            std::fill(m_slots.begin(), m_slots.end(), Slot{});
            m_generation = 1;
        }
    }

private:
    struct Slot {
        size_t key = 0; // where the group opens, plus one
        uint32_t generation = 0;
        Group group;
    };
    static constexpr size_t kSlots = 4096;
    static constexpr size_t kMask = kSlots - 1;
    std::vector<Slot> m_slots;
    uint32_t m_generation = 1;
};

// A run of `(`, `+` and `-` with only spacing between them: each one deepens the parse by one,
// so an item that starts with kMaxDepth + 1 of them is too deep whatever follows. The tokens of
// the run ahead are kept as they are found, so that the steps through a long run each look at
// it once.
class DeepRun {
public:
    void clear()
    {
        m_count = 0;
        m_ended = false;
    }

    // Whether the run from the token at `at` holds more than kMaxDepth tokens; `next` finds the
    // token after one, or npos.
    template <class Next>
    bool tooDeep(size_t at, Next&& next)
    {
        while (m_count > 0 && m_tokens[m_first] < at) {
            m_first = (m_first + 1) & (kKept - 1);
            --m_count;
        }
        if (m_count == 0 || m_tokens[m_first] != at) {
            clear();
            m_first = 0;
            m_tokens[0] = at;
            m_count = 1;
        }
        while (m_count <= size_t(kMaxDepth) && !m_ended) {
            const size_t token = next(m_tokens[(m_first + m_count - 1) & (kKept - 1)]);
            if (token == std::string_view::npos)
                m_ended = true;
            else
                m_tokens[(m_first + m_count++) & (kKept - 1)] = token;
        }
        return m_count > size_t(kMaxDepth);
    }

    size_t first() const { return m_tokens[m_first]; }

    // Drops the first token: whether the run from the next one is still too deep.
    template <class Next>
    bool dropFirst(Next&& next)
    {
        return m_count > 1 && tooDeep(m_tokens[(m_first + 1) & (kKept - 1)], next);
    }

private:
    static constexpr size_t kKept = 128;  // more than kMaxDepth + 1, a power of two
    std::array<size_t, kKept> m_tokens{}; // in the text, m_count of them from m_first on
    size_t m_first = 0;
    size_t m_count = 0;
    bool m_ended = false;
};

// The `(` after a list's opening bracket up to the first `)`, `,` or closing bracket: an item is no code once more
// than kMaxDepth of them open with none closed, as each nests one deeper. Kept as the steps go
// on, so that nesting that never closes is looked at once, not once per step.
class OpenRun {
public:
    // Whether the item after the bracket at `open` is too deep for that; `text` holds the units
    // from `base` on. Only what the text holds is looked at: not knowing is no.
    template <class View>
    bool tooDeep(size_t open, View text, size_t base)
    {
        while (m_count > 0 && m_opens[m_first] <= open) {
            m_first = (m_first + 1) & (kKept - 1);
            --m_count;
        }
        if (open < m_from || m_scanned <= open) {
            m_count = 0;
            m_stopped = false;
            m_scanned = open + 1;
        }
        m_from = open;
        while (m_count <= size_t(kMaxDepth) && !m_stopped && m_scanned < base + text.size()) {
            const auto c =
                uint32_t(std::make_unsigned_t<typename View::value_type>(text[m_scanned - base]));
            const uint8_t kind = c < 0x80 ? kBracketKind[c] : 0;
            if (kind == 1)
                m_opens[(m_first + m_count++) & (kKept - 1)] = m_scanned;
            else if (kind == 2)
                m_stopped = true;
            if (!m_stopped)
                ++m_scanned;
        }
        return m_count > size_t(kMaxDepth);
    }

private:
    // 1 for `(`, 2 for what ends the run.
    static constexpr std::array<uint8_t, 128> kBracketKind = [] {
        std::array<uint8_t, 128> kinds{};
        kinds['('] = 1;
        for (const char c : std::string_view(")]},"))
            kinds[size_t(c)] = 2;
        return kinds;
    }();
    static constexpr size_t kKept = 128; // more than kMaxDepth + 1, a power of two
    std::array<size_t, kKept> m_opens{}; // in the text, after m_from, m_count of them
    size_t m_first = 0;
    size_t m_count = 0;
    size_t m_from = 0;      // the bracket asked about last
    size_t m_scanned = 0;   // looked at up to here
    bool m_stopped = false; // at m_scanned: a `)`, `,` or closing bracket
};

// The recogniser over a window of the text: `text` holds the units from `base` on, and unless
// `final`, more may follow. A decision that needs a unit past the window marks the scanner
// starved, and the step that made it is taken again once more text has come.
template <class Unit>
class Scanner {
public:
    using View = std::basic_string_view<Unit>;

    void setWindow(View text, size_t base, bool final)
    {
        m_text = text;
        m_base = base;
        m_final = final;
    }

    // Steps from `i` (in the window) while the steps need no more than the window holds; returns
    // where it stopped. Arrays go to `found`.
    size_t run(size_t i, std::vector<CodeArray>& found, bool& starved)
    {
        m_found = &found;
        starved = false;
        while (i < m_text.size()) {
            // Most text starts nothing: passed over here without a step.
            const uint32_t c = uint32_t(std::make_unsigned_t<Unit>(m_text[i]));
            if (c < 0x80) {
                const uint8_t flags = kAscii[c];
                if (flags & kInert) {
                    ++i;
                    continue;
                }
                if ((flags & (kWord | kDigit | kNameStart)) == kWord) {
                    m_starved = false;
                    const size_t end = wordEnd(i);
                    if (m_starved) {
                        starved = true;
                        return i;
                    }
                    i = end;
                    continue;
                }
            }
            // Pages of a window in a file are given back as the steps pass them.
            if (m_giveBack && m_base + i >= m_giveBackAt) [[unlikely]] {
                m_giveBack();
                m_giveBackAt = m_base + i + kCountedAtOnce;
            }
            const size_t mark = found.size();
            m_starved = false;
            const size_t next = step(i);
            if (m_starved) {
                found.resize(mark);
                starved = true;
                m_groups.clear(); // what a starved step remembered may rest on the missing text
                m_deepRun.clear();
                return i;
            }
            m_resume.what = Resume::What::None;
            i = next;
        }
        return i;
    }

    TextPositions<Unit>& positions() { return m_positions; }
    // The codes of an array too long to hold go to a temporary file; `giveBack` is called as a
    // long array's window has been read.
    void setSpill(bool spill, std::function<void()> giveBack)
    {
        m_spill = spill;
        m_giveBack = std::move(giveBack);
    }
    // A step ran out of window and remembered how far it had read: more window, not twice as
    // much, lets it go on.
    bool resuming() const { return m_resume.what != Resume::What::None; }

    // A short array's code vector handed back once it is used, for a later array to fill: a
    // million tiny arrays then cost no allocation each. Bounded: as many as one chunk of input makes.
    void recycle(std::vector<int64_t>&& codes)
    {
        if (codes.capacity() == 0 || codes.capacity() > kSpareCodes || m_spare.size() >= kSpares)
            return;
        codes.clear();
        m_spare.push_back(std::move(codes));
    }

private:
    uint32_t at(size_t i) const
    {
        if (i < m_text.size())
            return uint32_t(std::make_unsigned_t<Unit>(m_text[i]));
        if (!m_final)
            m_starved = true;
        return 0;
    }

    bool atEnd(size_t i) const
    {
        if (i < m_text.size())
            return false;
        if (!m_final)
            m_starved = true;
        return true;
    }

    // A no-break space, U+00A0, is a blank; in bytes it is C2 A0.
    bool noBreakSpace(size_t i, uint32_t c) const
    {
        if constexpr (sizeof(Unit) == 1)
            return (c == 0xC2 && at(i + 1) == 0xA0) || (c == 0xA0 && i > 0 && at(i - 1) == 0xC2);
        else
            return c == 0xA0;
    }

    [[gnu::always_inline]] bool word(size_t i) const
    {
        if (i < m_text.size()) [[likely]] {
            const uint32_t c = uint32_t(std::make_unsigned_t<Unit>(m_text[i]));
            if (c < 0x80) [[likely]]
                return kAscii[c] & kWord;
            return !noBreakSpace(i, c);
        }
        at(i);
        return false;
    }
    bool digit(size_t i) const { return at(i) - '0' < 10; }
    bool blank(size_t i) const
    {
        const uint32_t c = at(i);
        if (c < 0x80)
            return kAscii[c] & kBlank;
        return noBreakSpace(i, c);
    }
    bool lineBreak(size_t i) const
    {
        const uint32_t c = at(i);
        return c < 0x80 && (kAscii[c] & kBreak);
    }
    bool space(size_t i) const
    {
        const uint32_t c = at(i);
        if (c < 0x80)
            return kAscii[c] & kSpace;
        return noBreakSpace(i, c);
    }

    // The first position a look back may reach from i: before it, the text counts as begun.
    size_t lowest(size_t i) const
    {
        const size_t absolute = m_base + i;
        return (absolute > kLookBehind ? absolute - kLookBehind : 0) - m_base;
    }

    bool matches(size_t i, std::string_view lowerName) const
    {
        for (size_t k = 0; k < lowerName.size(); ++k)
            if (lower(at(i + k)) != uint32_t(uint8_t(lowerName[k])))
                return false;
        return true;
    }

    bool isKeyword(size_t begin, size_t end) const
    {
        for (std::string_view keyword : kKeywords)
            if (keyword.size() == end - begin && matches(begin, keyword))
                return true;
        return false;
    }

    // Spaces, line breaks and the VB line continuation, a lone `_` at the end of a line.
    size_t skipSpace(size_t i) const
    {
        if (i < m_text.size()) [[likely]] {
            const uint32_t c = uint32_t(std::make_unsigned_t<Unit>(m_text[i]));
            if (c < 0x80 && !(kAscii[c] & kSpace) && c != '_')
                return i;
        }
        return skipSpaceFrom(i);
    }

    [[gnu::noinline]] size_t skipSpaceFrom(size_t i) const
    {
        const size_t limit = i + kMaxGap;
        for (;;) {
            while (i < limit && space(i))
                ++i;
            if (at(i) != '_' || (i > 0 && word(i - 1)))
                return i;
            size_t j = i + 1;
            while (j < limit && blank(j))
                ++j;
            if (!lineBreak(j))
                return i;
            i = j;
        }
    }

    size_t skipBlanks(size_t i) const
    {
        const size_t limit = i + kMaxGap;
        while (i < limit && blank(i))
            ++i;
        return i;
    }

    // Where the word at i ends, or kMaxWord on: a step from inside a word only passes over it.
    size_t wordEnd(size_t i) const
    {
        const size_t limit = i + kMaxWord;
        while (i < limit && word(i))
            ++i;
        return i;
    }

    // Decides at one position and says where to go on.
    size_t step(size_t i)
    {
        const uint32_t c = at(i);
        if (const auto named = patternAt(i)) {
            if (auto end = namedArray(i, *named))
                return *end;
            return named->nameEnd;
        }
        const bool isDigit = c - '0' < 10;
        if (word(i) && !isDigit)
            return wordEnd(i);
        if (c == '[')
            return bracketed(i, ']', !opensSubscript(i));
        if (c == '{')
            return bracketed(i, '}', braceOpensList(i));
        if (c == '(')
            return parenthesised(i);
        if ((isDigit || (c == '&' && lower(at(i + 1)) == 'h')) && mayStartBareList(i))
            return bareList(i);
        if (isDigit)
            return wordEnd(i);
        return i + 1;
    }

    struct Named {
        const Pattern* pattern;
        size_t nameEnd;
    };

    std::optional<Named> patternAt(size_t i) const
    {
        const uint32_t c = at(i);
        if (word(i)) {
            if (c - '0' < 10 || (i > 0 && word(i - 1)))
                return std::nullopt;
            const uint32_t first = lower(c);
            if (first < 'a' || first > 'z')
                return std::nullopt;
            const size_t end = wordEnd(i);
            if (end - i > kLongestName)
                return std::nullopt;
            for (const Pattern& p : kPatterns)
                if (uint32_t(uint8_t(p.name.front())) == first && p.name.size() == end - i &&
                    matches(i, p.name))
                    return Named{&p, end};
            return std::nullopt;
        }
        if (c != '[' && c != '@' && c != '(')
            return std::nullopt;
        // `[char]`, `(char)`, `[byte[]]`: most brackets are told apart by what follows.
        if (const uint32_t second = lower(at(i + 1)); c != '@' && second != 'c' && second != 'b')
            return std::nullopt;
        for (const Pattern& p : kPatterns)
            if (uint32_t(uint8_t(p.name.front())) == c && matches(i, p.name))
                return Named{&p, i + p.name.size()};
        return std::nullopt;
    }

    // One named item: its codes appended to `out`, or false (and `out` as it was) when it is
    // not an array.
    bool namedItem(const Named& named, Codes& out) const
    {
        size_t j = named.nameEnd;
        switch (named.pattern->shape) {
        case Shape::Call:
            // String['fromCharCode'](72, 105)
            if ((at(j) == '\'' || at(j) == '"') && at(j + 1) == ']')
                j += 2;
            j = skipBlanks(j);
            return at(j) == '(' && list(j, ')', out);
        case Shape::Cast: {
            j = skipBlanks(j);
            const Number code = primary(j, 0);
            if (!code)
                return false;
            out.codes.push_back(code.value);
            out.hexCodes += code.hex() ? 1 : 0;
            out.end = code.end();
            return true;
        }
        case Shape::CastList:
            j = skipBlanks(j);
            if (at(j) == '@')
                j = skipBlanks(j + 1);
            return at(j) == '(' && list(j, ')', out);
        }
        return false;
    }

    // A named item at i and the chainable items joined to it; the end of the array, or nullopt.
    std::optional<size_t> namedArray(size_t i, const Named& named)
    {
        const Pattern& pattern = *named.pattern;
        Codes codes = freshCodes();
        std::vector<Span> items;
        size_t itemCount = 0; // what `items` would hold: a spilling stream keeps none
        Language language = pattern.language;
        size_t end = 0;
        if (resumes(Resume::What::Chain, i)) {
            codes = std::move(m_resume.codes);
            items = std::move(m_resume.items);
            itemCount = m_resume.itemCount;
            language = m_resume.language;
            end = m_resume.from - m_base;
        } else {
            if (!namedItem(named, codes) || codes.codes.empty())
                return std::nullopt;
            end = codes.end;
        }
        if (pattern.chains) {
            // What the items read before the window ran out give, should it run out.
            size_t keptCodes = 0, keptHex = 0, keptItems = 0, keptEnd = 0;
            Language keptLanguage = language;
            while (const std::optional<Join> next = joined(end)) {
                const size_t before = codes.codes.size();
                if (!next->named.pattern->chains || !namedItem(next->named, codes) ||
                    codes.codes.size() == before)
                    break;
                if (itemCount == 0) {
                    if (!m_spill)
                        items.push_back(Span{m_base + callStart(i, pattern), m_base + end});
                    ++itemCount;
                    if (language == Language::None)
                        language = joinedLanguage(pattern.family, next->joiner);
                }
                if (language == Language::None)
                    language = next->named.pattern->language;
                if (!m_spill)
                    items.push_back(Span{
                        m_base + callStart(next->at, *next->named.pattern), m_base + codes.end});
                ++itemCount;
                end = codes.end;
                if (!m_starved) {
                    keptCodes = codes.codes.size();
                    keptHex = codes.hexCodes;
                    keptItems = itemCount;
                    keptEnd = end;
                    keptLanguage = language;
                }
            }
            if (m_starved && keptItems >= kResumeCodes) {
                codes.codes.truncate(keptCodes);
                codes.hexCodes = keptHex;
                items.resize(std::min(items.size(), keptItems));
                keep(Resume::What::Chain, i, keptEnd, std::move(codes));
                m_resume.items = std::move(items);
                m_resume.itemCount = keptItems;
                m_resume.language = keptLanguage;
                return std::nullopt;
            }
        }
        const Kind kind = itemCount == 0 ? pattern.kind : Kind::Chain;
        record(
            callStart(i, pattern), end, kind, language, std::move(codes.codes), std::move(items));
        return end;
    }

    bool resumes(Resume::What what, size_t at) const
    {
        if (m_resume.what != what || m_resume.at != m_base + at)
            return false;
        m_resume.what = Resume::What::None;
        return true;
    }

    // Remembers how far the expression of the step had been read; the step has run out of window.
    void keep(Resume::What what, size_t at, size_t from, Codes codes) const
    {
        m_resume.what = what;
        m_resume.at = m_base + at;
        m_resume.from = m_base + from;
        m_resume.codes = std::move(codes);
    }

    // Where the call of the name at i starts: at `String` of `String.fromCharCode` or
    // `String['fromCharCode']`, blanks allowed around the point.
    size_t callStart(size_t i, const Pattern& pattern) const
    {
        if (pattern.family != Family::String)
            return i;
        const size_t low = lowest(i);
        size_t p = i;
        if (p >= low + 2 && at(p - 2) == '[' && (at(p - 1) == '\'' || at(p - 1) == '"')) {
            p -= 2;
        } else {
            while (p > low && blank(p - 1))
                --p;
            if (p == low || at(p - 1) != '.')
                return i;
            --p;
            while (p > low && blank(p - 1))
                --p;
        }
        constexpr std::string_view receiver = "string";
        if (p < low + receiver.size() || !matches(p - receiver.size(), receiver))
            return i;
        p -= receiver.size();
        return p > 0 && word(p - 1) ? i : p;
    }

    struct Join {
        size_t at; // where the next name starts
        Joiner joiner;
        Named named;
    };

    // After an item ending at i: where the next name starts when a joiner follows, skipping a
    // receiver such as `String.`, `String .` or `String['` before it.
    std::optional<Join> joined(size_t i) const
    {
        i = skipSpace(i);
        Joiner joiner;
        if (at(i) == '|' && at(i + 1) == '|') {
            joiner = Joiner::Bars;
            i += 2;
        } else if (at(i) == '&' && at(i + 1) != '&') {
            joiner = Joiner::Ampersand;
            i += 1;
        } else if (at(i) == '+' || at(i) == '.') {
            joiner = at(i) == '+' ? Joiner::Plus : Joiner::Dot;
            i += 1;
        } else {
            return std::nullopt;
        }
        i = skipSpace(i);
        for (;;) {
            if (const std::optional<Named> named = patternAt(i))
                return Join{i, joiner, *named};
            if (!word(i) || digit(i))
                return std::nullopt;
            const size_t end = wordEnd(i);
            if (const size_t dot = skipBlanks(end); at(dot) == '.')
                i = skipBlanks(dot + 1);
            else if (at(end) == '[' && (at(end + 1) == '\'' || at(end + 1) == '"'))
                i = end + 2;
            else
                return std::nullopt;
        }
    }

    // A list from the bracket at i to its closer, its codes appended to `out`; false (and `out`
    // as it was) unless every item is a constant code.
    bool list(size_t open, uint32_t close, Codes& out) const
    {
        if (m_failedList == m_base + open + 1)
            return false;
        const size_t before = out.codes.size();
        const size_t hexBefore = out.hexCodes;
        size_t i = 0;
        if (resumes(Resume::What::List, open) && m_resume.close == close) {
            if (out.codes.empty())
                std::swap(out.codes, m_resume.codes.codes);
            else
                appendCodes(out.codes, m_resume.codes.codes, 0);
            out.hexCodes += m_resume.codes.hexCodes;
            m_resume.codes = Codes();
            i = m_resume.from - m_base;
        } else {
            i = skipSpace(open + 1);
            const uint32_t first = at(i);
            if (first == close) {
                out.end = i + 1;
                return true;
            }
            // What starts no code fails here, before the whole descent to a number does.
            if (first - '0' >= 10 && first != '(' && first != '+' && first != '-' && first != '&')
                return false;
            if (m_openRun.tooDeep(m_base + open, m_text, m_base))
                return false;
        }
        // The items read before the window ran out, should it run out.
        size_t kept = before, keptHex = hexBefore, keptFrom = 0;
        const auto fail = [&] {
            if (m_starved && kept - before >= kResumeCodes) {
                Codes read(m_spill, &m_giveBack);
                out.codes.truncate(kept);
                if (before == 0)
                    std::swap(read.codes, out.codes);
                else
                    appendCodes(read.codes, out.codes, before);
                read.hexCodes = keptHex - hexBefore;
                keep(Resume::What::List, open, keptFrom, std::move(read));
                m_resume.close = close;
            } else if (!m_starved && kept != before)
                m_failedList = m_base + open + 1;
            out.codes.truncate(before);
            out.hexCodes = hexBefore;
            return false;
        };
        for (;;) {
            Number code;
            if (!deepRunAt(i))
                code = expression(i, 0);
            if (!code)
                return fail();
            out.codes.push_back(code.value);
            out.hexCodes += code.hex() ? 1 : 0;
            i = skipSpace(code.end());
            if (at(i) == close) {
                out.end = i + 1;
                return true;
            }
            if (at(i) != ',')
                return fail();
            i = skipSpace(i + 1);
            if (at(i) == close) { // a trailing comma
                out.end = i + 1;
                return true;
            }
            if (!m_starved) {
                kept = out.codes.size();
                keptHex = out.hexCodes;
                keptFrom = i;
            }
        }
    }

    static bool deepens(uint32_t c) { return c == '(' || c == '+' || c == '-'; }

    size_t nextDeepening(size_t token) const
    {
        const size_t next = skipSpace(token - m_base + 1);
        return deepens(at(next)) ? m_base + next : std::string_view::npos;
    }

    bool deepRunAt(size_t i) const
    {
        if (!deepens(at(i)) || !deepens(at(skipSpace(i + 1))))
            return false;
        return m_deepRun.tooDeep(m_base + i, [this](size_t t) { return nextDeepening(t); });
    }

    // After the `(` at i whose item starts a run too deep: a step at each token of the run finds
    // the same while the run goes on deep enough past it, and a step between tokens finds
    // nothing; where the steps must go on from, at most kMaxGap on, so a step needs no more
    // window than that.
    size_t pastDeepRun(size_t i) const
    {
        for (;;) {
            const size_t token = m_deepRun.first() - m_base;
            if (token >= i + kMaxGap ||
                !m_deepRun.dropFirst([this](size_t t) { return nextDeepening(t); }))
                return token;
        }
    }

    static bool enough(const Codes& codes, ListRule rule)
    {
        if (codes.codes.empty())
            return false;
        if (rule.onlyCharacters && !codes.codes.allCharacters())
            return false;
        return codes.codes.size() >= rule.codes || codes.hexCodes >= rule.hexCodes;
    }

    void record(size_t begin, size_t end, Kind kind, Language language, CodeStore&& codes,
        std::vector<Span> items = {})
    {
        m_positions.advance(m_text, m_base, m_base + begin);
        CodeArray& array = m_found->emplace_back(); // in place: a million tiny arrays add up
        array.begin = m_base + begin;
        array.end = m_base + end;
        array.line = m_positions.line();
        array.column = m_positions.column();
        array.kind = kind;
        array.language = language;
        array.items = std::move(items);
        if (codes.spilled()) {
            codes.detach();
            array.manyCodes = std::make_shared<const CodeStore>(std::move(codes));
        } else {
            array.codes = std::move(codes.inMemory());
        }
        // Counted on now, a slice at a time, so that the window's pages read for a long array
        // can be given back as they are counted.
        while (m_positions.counted() + kCountedAtOnce < m_base + end) {
            m_positions.advance(m_text, m_base, m_positions.counted() + kCountedAtOnce);
            if (m_giveBack)
                m_giveBack();
        }
    }

    // `from`'s codes from `first` on appended to `to`.
    static void appendCodes(CodeStore& to, const CodeStore& from, size_t first)
    {
        std::vector<int64_t> piece;
        for (size_t at = first; at < from.size(); at += CodeStore::kInMemory) {
            from.read(at, CodeStore::kInMemory, piece);
            for (int64_t code : piece)
                to.push_back(code);
        }
    }

    // A list in brackets or braces; one that is no list (a subscript, a regular expression's
    // repeat count) is passed over whole when it holds only numbers, so its numbers stay unread.
    size_t bracketed(size_t i, uint32_t close, bool isList)
    {
        Codes codes = freshCodes();
        if (!list(i, close, codes))
            return i + 1;
        if (isList && enough(codes, kLiteral))
            record(i, codes.end, Kind::Literal, Language::None, std::move(codes.codes));
        return codes.end;
    }

    size_t parenthesised(size_t i)
    {
        if (deepRunAt(skipSpace(i + 1)))
            return pastDeepRun(i);
        Codes codes = freshCodes();
        if (!list(i, ')', codes))
            return i + 1;
        if (enough(codes, kBare))
            record(i, codes.end, Kind::BareList, Language::None, std::move(codes.codes));
        return codes.end;
    }

    // Brackets straight after a name, a closing bracket or a quote index something.
    bool opensSubscript(size_t i) const
    {
        const size_t low = lowest(i);
        size_t p = i;
        while (p > low && blank(p - 1))
            --p;
        if (p == low)
            return false;
        const uint32_t c = at(p - 1);
        if (c == ')' || c == ']' || c == '"' || c == '\'' || c == '`')
            return true;
        if (!word(p - 1))
            return false;
        size_t start = p - 1;
        while (start > low && word(start - 1) && p - start <= kLongestKeyword)
            --start;
        return p - start > kLongestKeyword || !isKeyword(start, p);
    }

    // True when the brackets that end just before `end` hold at most a size: `[]`, `[276]`, `()`.
    bool typedArrayBefore(size_t end, size_t low) const
    {
        if (end == low)
            return false;
        const uint32_t close = at(end - 1);
        const uint32_t open = close == ']' ? '[' : close == ')' ? '(' : 0;
        if (open == 0)
            return false;
        size_t p = end - 1;
        while (p > low && (blank(p - 1) || digit(p - 1)))
            --p;
        return p > low && at(p - 1) == open;
    }

    // Braces hold a list after an operator, `=`, `(`, a comma or a line break, and after a typed
    // array such as `byte[] {`, `byte[276] {`, `Byte() {` or `[]byte{`; straight after a word, a closing bracket,
    // a quote, `.` or `\` they are a block, a format item or a repeat count (`\d{2,4}`).
    bool braceOpensList(size_t i) const
    {
        const size_t low = lowest(i);
        if (i == low)
            return true;
        size_t p = i;
        const bool spaced = blank(p - 1);
        while (p > low && blank(p - 1))
            --p;
        if (p == low || lineBreak(p - 1))
            return true;
        const uint32_t c = at(p - 1);
        if (c == ']' || c == ')')
            return typedArrayBefore(p, low);
        if (word(p - 1)) {
            size_t start = p - 1;
            while (start > low && word(start - 1))
                --start;
            return spaced || typedArrayBefore(start, low);
        }
        return !(c == '"' || c == '\'' || c == '`' || c == '.' || c == '\\');
    }

    static bool endsNumberOutright(uint32_t c) { return c >= 0x80 || !(kAscii[c] & kJoinsNumber); }

    // Not inside a word, a version number, a date or a time, nor after a sign or an operator.
    bool mayStartBareList(size_t i) const
    {
        if (i == 0)
            return true;
        return !word(i - 1) && endsNumberOutright(at(i - 1));
    }

    // A plain number of a bare list ends at a space, a comma or a bracket; not at a point, a
    // sign, a slash or a colon, which would make it part of a version, a sum, a date or a time.
    bool bareNumberEnds(size_t i) const { return !word(i) && endsNumberOutright(at(i)); }

    // Numbers with commas between them (or only spaces, between hex codes), no brackets around.
    size_t bareList(size_t i)
    {
        Codes codes = freshCodes();
        bool lastHex = false;
        const size_t begin = i;
        if (resumes(Resume::What::BareList, i)) {
            codes = std::move(m_resume.codes);
            codes.end = m_resume.from - m_base;
            lastHex = m_resume.lastHex;
        } else {
            const Number code = number(i);
            if (!code || !bareNumberEnds(code.end()))
                return wordEnd(i + 1);
            codes.codes.push_back(code.value);
            codes.hexCodes += code.hex() ? 1 : 0;
            codes.end = code.end();
            lastHex = code.hex();
        }
        // The codes read before the window ran out, should it run out.
        size_t kept = 0, keptHex = 0, keptEnd = 0;
        bool keptLastHex = false;
        for (;;) {
            size_t j = skipSpace(codes.end);
            const bool comma = at(j) == ',';
            if (comma)
                j = skipSpace(j + 1);
            else if (!lastHex || j == codes.end)
                break;
            const Number code = number(j);
            if (!code || !bareNumberEnds(code.end()) || (!comma && !code.hex()))
                break;
            codes.codes.push_back(code.value);
            codes.hexCodes += code.hex() ? 1 : 0;
            codes.end = code.end();
            lastHex = code.hex();
            if (!m_starved) {
                kept = codes.codes.size();
                keptHex = codes.hexCodes;
                keptEnd = codes.end;
                keptLastHex = lastHex;
            }
        }
        if (m_starved && kept >= kResumeCodes) {
            codes.codes.truncate(kept);
            codes.hexCodes = keptHex;
            keep(Resume::What::BareList, begin, keptEnd, std::move(codes));
            m_resume.lastHex = keptLastHex;
            return begin + 1;
        }
        if (enough(codes, kBare))
            record(begin, codes.end, Kind::BareList, Language::None, std::move(codes.codes));
        return codes.end;
    }

    // An integer literal: decimal, 0x hex or &H hex (with VB's optional & type suffix).
    Number number(size_t i) const
    {
        int64_t value = 0;
        const bool zeroX = at(i) == '0' && lower(at(i + 1)) == 'x' && hexValue(at(i + 2)) >= 0;
        const bool ampH = at(i) == '&' && lower(at(i + 1)) == 'h' && hexValue(at(i + 2)) >= 0;
        if (zeroX || ampH) {
            size_t j = i + 2;
            for (int h; (h = hexValue(at(j))) >= 0; ++j)
                if (j - i > kMaxDigits || __builtin_mul_overflow(value, 16, &value) ||
                    __builtin_add_overflow(value, h, &value))
                    return {};
            if (ampH && at(j) == '&' && endsItem(skipBlanks(j + 1)))
                ++j;
            if (word(j))
                return {};
            return Number{value, true, j};
        }
        if (!digit(i))
            return {};
        size_t j = i;
        for (uint32_t d; (d = at(j) - '0') < 10; ++j)
            if (j - i > kMaxDigits || __builtin_mul_overflow(value, 10, &value) ||
                __builtin_add_overflow(value, int64_t(d), &value))
                return {};
        if (word(j) || (at(j) == '.' && digit(j + 1)))
            return {};
        return Number{value, false, j};
    }

    bool endsItem(size_t i) const
    {
        if (atEnd(i))
            return true;
        const uint32_t c = at(i);
        return c == '\n' || c == '\r' || c == ')' || c == ',' || c == ']' || c == '}';
    }

    // expression := term { (+|-) term }; term := unary { * unary }; unary := [+|-] unary | primary
    Number expression(size_t i, int depth) const
    {
        Number left = term(i, depth);
        while (left) {
            const size_t j = skipSpace(left.end());
            const uint32_t op = at(j);
            if (op != '+' && op != '-')
                return left;
            const Number right = term(skipSpace(j + 1), depth);
            if (!right)
                return {};
            if (right.end() - i > kMaxItem) [[unlikely]]
                return {};
            int64_t value = 0;
            if (op == '+' ? __builtin_add_overflow(left.value, right.value, &value)
                          : __builtin_sub_overflow(left.value, right.value, &value))
                return {};
            left = Number{value, left.hex() && right.hex(), right.end()};
        }
        return left;
    }

    Number term(size_t i, int depth) const
    {
        Number left = unary(i, depth);
        while (left) {
            const size_t j = skipSpace(left.end());
            if (at(j) != '*' || at(j + 1) == '*') // ** is a power
                return left;
            const Number right = unary(skipSpace(j + 1), depth);
            if (!right)
                return {};
            if (right.end() - i > kMaxItem) [[unlikely]]
                return {};
            int64_t value = 0;
            if (__builtin_mul_overflow(left.value, right.value, &value))
                return {};
            left = Number{value, left.hex() && right.hex(), right.end()};
        }
        return left;
    }

    Number unary(size_t i, int depth) const
    {
        const uint32_t sign = at(i);
        if (sign != '+' && sign != '-')
            return primary(i, depth);
        m_deepest = std::max(m_deepest, depth);
        if (depth >= kMaxDepth) {
            m_depthFailure = DepthFailure{m_base + i, false, depth};
            return {};
        }
        Number operand = unary(skipSpace(i + 1), depth + 1);
        if (!operand)
            return {};
        if (sign == '-' && __builtin_sub_overflow(int64_t(0), operand.value, &operand.value))
            return {};
        return operand;
    }

    Number primary(size_t i, int depth) const
    {
        if (at(i) != '(')
            return number(i);
        const Group* known = m_groups.find(m_base + i);
        if (!known)
            return group(i, depth);
        const Group g = *known;
        switch (g.state) {
        case Group::State::Never: m_depthFailure.reset(); return {};
        case Group::State::Fits:
            if (depth + g.need > kMaxDepth)
                break;
            m_deepest = std::max(m_deepest, depth + g.need - 1);
            return Number{g.value, g.hex, g.end - m_base};
        case Group::State::TooDeep: {
            if (depth >= g.triedDepth)
                break;
            // The parse goes as it went up to where it failed; it goes on from there.
            const size_t at = g.failure.at - m_base;
            const int fromDepth = depth + g.failure.depth;
            m_depthFailure.reset();
            if (g.failure.group ? primary(at, fromDepth) : unary(at, fromDepth))
                return group(i, depth);
            Group& again = m_groups.put(m_base + i);
            again = g;
            if (m_depthFailure) {
                again.triedDepth = depth;
                again.failure = *m_depthFailure;
                again.failure.depth -= depth;
            } else {
                again.state = Group::State::Never;
            }
            return {};
        }
        }
        m_depthFailure = DepthFailure{m_base + i, true, depth};
        return {};
    }

    // A group met for the first time: parsed, and what it gives remembered.
    Number group(size_t i, int depth) const
    {
        const int outerDeepest = m_deepest;
        m_deepest = depth;
        if (depth >= kMaxDepth) {
            m_deepest = std::max(outerDeepest, depth);
            m_depthFailure = DepthFailure{m_base + i, true, depth};
            return {};
        }
        m_depthFailure.reset();
        Number inner = expression(skipSpace(i + 1), depth + 1);
        if (inner) {
            const size_t close = skipSpace(inner.end());
            if (at(close) == ')')
                inner.setEnd(close + 1);
            else
                inner = {};
        }
        Group& g = m_groups.put(m_base + i);
        g.state = Group::State::Never;
        if (inner) {
            g.state = Group::State::Fits;
            g.value = inner.value;
            g.hex = inner.hex();
            g.end = m_base + inner.end();
            g.need = m_deepest - depth + 1;
        } else if (m_depthFailure) {
            g.state = Group::State::TooDeep;
            g.triedDepth = depth;
            g.failure = *m_depthFailure;
            g.failure.depth -= depth;
        }
        m_deepest = std::max(outerDeepest, m_deepest);
        return inner;
    }

    Codes freshCodes()
    {
        Codes codes(m_spill, &m_giveBack);
        if (!m_spare.empty()) {
            codes.codes.inMemory() = std::move(m_spare.back());
            m_spare.pop_back();
        }
        return codes;
    }

    static constexpr size_t kSpareCodes = 64, kSpares = size_t(1) << 16;
    std::vector<std::vector<int64_t>> m_spare;
    View m_text;
    size_t m_base = 0;
    bool m_spill = false;
    std::function<void()> m_giveBack;
    size_t m_giveBackAt = 0; // in the text
    bool m_final = true;
    mutable bool m_starved = false;
    std::vector<CodeArray>* m_found = nullptr;
    TextPositions<Unit> m_positions;
    mutable GroupCache m_groups;
    mutable Resume m_resume;
    // Where the last list of more than one item that was no array opens, plus one: a call's
    // parentheses are tried as a list of their own next.
    mutable size_t m_failedList = 0;
    mutable DeepRun m_deepRun;
    mutable OpenRun m_openRun;
    mutable std::optional<DepthFailure> m_depthFailure; // of the parse that failed last
    mutable int m_deepest = 0;                          // depth reached by the group being parsed
};

template <class Unit>
std::vector<CodeArray> findIn(std::basic_string_view<Unit> text)
{
    Scanner<Unit> scanner;
    scanner.setWindow(text, 0, true);
    std::vector<CodeArray> found;
    bool starved = false;
    scanner.run(0, found, starved);
    return found;
}

} // namespace

std::string_view kindName(Kind kind)
{
    switch (kind) {
    case Kind::Call: return "call";
    case Kind::Chain: return "chain";
    case Kind::Literal: return "literal";
    case Kind::Array: return "array";
    case Kind::BareList: return "bare";
    }
    return "";
}

std::string_view languageName(Language language)
{
    switch (language) {
    case Language::None: return "";
    case Language::JavaScript: return "javascript";
    case Language::VBScript: return "vbscript";
    case Language::PowerShell: return "powershell";
    case Language::Php: return "php";
    case Language::Sql: return "sql";
    case Language::Python: return "python";
    }
    return "";
}

std::vector<CodeArray> findCodeArrays(std::u16string_view text) { return findIn(text); }

std::vector<CodeArray> findCodeArrays(std::string_view bytes) { return findIn(bytes); }

struct ArrayStream::State {
    explicit State(size_t inMemory) : window(inMemory) {}

    Scanner<char> scanner;
    ByteWindow window; // the input from `base` on
    size_t base = 0;
    size_t position = 0; // of the next step, in the input
    size_t needed = 0;   // what the window must hold past `position` before a step is retried

    // Runs the steps that the window allows, then drops what no later step can look at.
    void advance(bool final, std::vector<CodeArray>& found)
    {
        if (!final && base + window.size() - position < needed)
            return;
        scanner.setWindow(window.view(), base, final);
        bool starved = false;
        position = base + scanner.run(position - base, found, starved);
        // A step that ran out of window waits for twice as much, so that no step is taken more
        // than a few times however long its expression is; one that goes on from where it was
        // waits for a little more.
        const size_t held = base + window.size() - position;
        needed = !starved ? 0 : scanner.resuming() ? held + kMoreForResume : 2 * held + 4096;
        const size_t keep = position > kLookBehind + 16 ? position - kLookBehind - 16 : 0;
        if (keep - base >= (size_t(1) << 16) && keep - base >= window.size() / 2) {
            const std::string_view view = window.view();
            while (scanner.positions().counted() < keep) {
                scanner.positions().advance(
                    view, base, std::min(keep, scanner.positions().counted() + kCountedAtOnce));
                window.giveBack();
            }
            window.dropFront(keep - base);
            base = keep;
        }
        window.giveBack();
    }

    static constexpr size_t kMoreForResume = size_t(1) << 20;
};

ArrayStream::ArrayStream(Spill spill) :
    m_state(std::make_unique<State>(spill == Spill::Yes ? ByteWindow::kInMemory : SIZE_MAX))
{
    if (spill == Spill::Yes)
        m_state->scanner.setSpill(true, [state = m_state.get()] { state->window.giveBack(); });
}

ArrayStream::~ArrayStream() = default;

void ArrayStream::feed(std::string_view bytes, std::vector<CodeArray>& found)
{
    m_state->window.append(bytes);
    m_state->advance(false, found);
}

void ArrayStream::finish(std::vector<CodeArray>& found) { m_state->advance(true, found); }

void ArrayStream::recycle(std::vector<int64_t>&& codes)
{
    m_state->scanner.recycle(std::move(codes));
}

size_t ArrayStream::heldBytes() const { return m_state->window.heldBytes(); }

std::u16string joinCodes(const std::vector<int64_t>& codes, std::u16string_view separator)
{
    std::u16string out;
    appendCodes(codes, separator, out);
    return out;
}

void appendCodes(std::span<const int64_t> codes, std::u16string_view separator, std::u16string& out)
{
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i > 0)
            out += separator;
        // Digits written backwards into a buffer: no string made per code.
        char16_t digits[24];
        char16_t* end = digits + std::size(digits);
        char16_t* p = end;
        const int64_t code = codes[i];
        uint64_t magnitude = code < 0 ? 0 - uint64_t(code) : uint64_t(code);
        do {
            *--p = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (code < 0)
            *--p = u'-';
        out.append(p, end);
    }
}

} // namespace extract
