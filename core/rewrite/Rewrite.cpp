// Rewrites a whole script with every constant character-code expression turned into the string
// literal it stands for: the recogniser finds the arrays, each call of a chain is parsed again
// with its language's rules, and the merge rule decides which calls become one literal.
#include "core/rewrite/Rewrite.h"

#include "core/extract/CodeArrays.h"
#include "core/rewrite/Bytes.h"
#include "core/rewrite/HostLexer.h"
#include "core/rewrite/Literal.h"
#include "core/rewrite/Neighbours.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <span>

namespace rewrite {
namespace {

using Languages = uint8_t; // a set: bit n for Language n

constexpr Languages bit(Language language) { return Languages(1u << unsigned(language)); }
constexpr Languages kEvery = 0x3F;
constexpr Languages kNotVb = kEvery & ~bit(Language::VBScript);
// Where 0157 is no decimal code: a legacy octal number, or not a number at all.
constexpr Languages kNoLeadingZero =
    bit(Language::JavaScript) | bit(Language::Python) | bit(Language::Php);

// The order a set of languages is settled in when neither the host nor the text says.
constexpr Language kPreference[] = {Language::Python, Language::VBScript, Language::Php,
    Language::Sql, Language::JavaScript, Language::PowerShell};

// Nested layers deeper than this are written as they are.
constexpr int kMaxLayers = 16;
constexpr int kMaxDepth = 64; // parentheses in one code
// A longer chain is cut into chains of this many calls, each merged on its own: the value stays,
// and the calls held at a time stay few.
constexpr size_t kMaxCalls = size_t(1) << 16;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    c = lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

Host hostOf(Language language) { return Host(uint8_t(language)); }

std::optional<Language> languageOfHost(Host host)
{
    if (uint8_t(host) <= uint8_t(Language::Php))
        return Language(uint8_t(host));
    return std::nullopt;
}

struct Number {
    int64_t value = 0;
    size_t end = 0;
    Languages languages = kEvery; // where it is written as a code
};

// One call: its span and its codes (a slice of the chain's codes). Small, as a chain may hold
// millions of them.
struct Item {
    size_t begin = 0;
    uint32_t length = 0;
    uint32_t firstCode = 0;
    uint32_t codes = 0;
    Languages languages = 0;
    size_t end() const { return begin + length; }
};

// A code as a chain keeps it: 0 to 255, or kNoByte for any other value, which no literal holds.
using Code = int16_t;
constexpr Code kNoByte = -1;

// A chain as the parser builds it; one is filled again for each chain of a text.
struct ParsedChain {
    std::vector<Item> items;
    std::vector<Code> codes;
    std::string_view joiner; // empty for a lone call or the PowerShell idiom
    Languages languages = 0;
    bool idiom = false; // [char[]](...) -join ''
    size_t begin() const { return items.front().begin; }
    size_t end() const { return items.back().end(); }
    void clear()
    {
        items.clear();
        codes.clear();
        joiner = {};
        languages = 0;
        idiom = false;
    }
};

// A chain as it is written: a view of its calls and codes, in the parser's chain or the store
// below.
struct Chain {
    std::span<const Item> items;
    std::span<const Code> codes;
    std::string_view joiner;
    Languages languages = 0;
    bool idiom = false;
    size_t begin() const { return items.front().begin; }
    size_t end() const { return items.back().end(); }
};

Chain view(const ParsedChain& chain)
{
    return Chain{chain.items, chain.codes, chain.joiner, chain.languages, chain.idiom};
}

// Chains kept in three flat arrays while the kind of file is not known yet, read in order.
class Chains {
public:
    void add(const Chain& chain)
    {
        const auto joiner =
            uint8_t(std::find(std::begin(kJoiners), std::end(kJoiners), chain.joiner) -
                std::begin(kJoiners));
        m_heads.push_back(Head{uint32_t(chain.items.size()), uint32_t(chain.codes.size()), joiner,
            chain.languages, chain.idiom});
        m_items.insert(m_items.end(), chain.items.begin(), chain.items.end());
        m_codes.insert(m_codes.end(), chain.codes.begin(), chain.codes.end());
    }
    size_t bytes() const
    {
        return m_heads.size() * sizeof(Head) + m_items.size() * sizeof(Item) +
            m_codes.size() * sizeof(Code);
    }
    template <typename Each>
    void each(Each&& each, const std::atomic<bool>* cancel) const
    {
        size_t item = 0;
        size_t code = 0;
        for (const Head& h : m_heads) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            each(Chain{std::span<const Item>(m_items).subspan(item, h.items),
                std::span<const Code>(m_codes).subspan(code, h.codes), kJoiners[h.joiner],
                h.languages, h.idiom});
            item += h.items;
            code += h.codes;
        }
    }

private:
    static constexpr std::string_view kJoiners[] = {"", "&", "+", ".", "||"};
    struct Head {
        uint32_t items, codes;
        uint8_t joiner;
        Languages languages;
        bool idiom;
    };
    std::vector<Head> m_heads;
    std::vector<Item> m_items;
    std::vector<Code> m_codes;
};

// Edits in text order, their literals in one string: a chain's, held until it is known to be
// written, and a nested layer's.
class Edits {
public:
    struct Span {
        size_t begin = 0;
        size_t end = 0;
        size_t literalEnd = 0; // in the string of literals
        Language language = Language::JavaScript;
    };

    void add(size_t begin, size_t end, std::string_view literal, Language language)
    {
        m_literals += literal;
        m_spans.push_back(Span{begin, end, m_literals.size(), language});
    }
    size_t size() const { return m_spans.size(); }
    bool empty() const { return m_spans.empty(); }
    const Span& operator[](size_t k) const { return m_spans[k]; }
    std::string_view literal(size_t k) const
    {
        const size_t from = k == 0 ? 0 : m_spans[k - 1].literalEnd;
        return std::string_view(m_literals).substr(from, m_spans[k].literalEnd - from);
    }
    void clear()
    {
        m_spans.clear();
        m_literals.clear();
    }

private:
    std::vector<Span> m_spans;
    std::string m_literals;
};

// Where the edits go as they are settled, in text order.
using EditSink =
    std::function<void(size_t begin, size_t end, std::string_view literal, Language language)>;

Code asCode(int64_t value) { return value >= 0 && value <= 255 ? Code(value) : kNoByte; }

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    char at(size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }

    size_t skipBlanks(size_t i) const
    {
        while (isBlank(at(i)))
            ++i;
        return i;
    }

    // Blanks and line breaks inside a code's parentheses, and VB's ` _` before a line break.
    size_t skipSpace(size_t i) const
    {
        for (;;) {
            while (isBlank(at(i)) || isBreak(at(i)))
                ++i;
            if (at(i) != '_' || (i > 0 && isNameByte(m_text[i - 1])))
                return i;
            const size_t j = skipBlanks(i + 1);
            if (!isBreak(at(j)))
                return i;
            i = j;
        }
    }

    size_t wordEnd(size_t i) const
    {
        while (i < m_text.size() && isNameByte(m_text[i]))
            ++i;
        return i;
    }

    // A chain starting exactly at `i` into `chain`, or false.
    bool chainAt(size_t i, ParsedChain& chain) const
    {
        chain.clear();
        if (!item(i, chain))
            return false;
        chain.languages = chain.items.back().languages;
        if (chain.idiom)
            return true;
        Languages prior = chain.languages; // before the last call joined
        while (chain.items.size() < kMaxCalls) {
            const Gap before = gap(chain.end());
            const std::string_view joiner = joinerAt(before.end);
            if (joiner.empty())
                break;
            if (!chain.joiner.empty() && joiner != chain.joiner) {
                // The last call goes with the next chain when a call follows its joiner (or a
                // literal, which may have been one): there it goes too once the calls before it
                // are literals.
                const size_t next = gap(before.end + joiner.size()).end;
                if (callAt(next, chain) || at(next) == '\'' || at(next) == '"') {
                    chain.codes.resize(chain.items.back().firstCode);
                    chain.items.pop_back();
                    chain.languages = prior;
                    if (chain.items.size() == 1)
                        chain.joiner = {};
                }
                break;
            }
            const Gap after = gap(before.end + joiner.size());
            Languages languages =
                chain.languages & joinerLanguages(joiner) & before.before & after.after;
            const size_t codes = chain.codes.size();
            if (languages == 0 || !item(after.end, chain))
                break;
            languages &= chain.items.back().languages;
            if (languages == 0 || chain.idiom) {
                chain.items.pop_back();
                chain.codes.resize(codes);
                chain.idiom = false;
                break;
            }
            prior = chain.languages;
            chain.languages = languages;
            chain.joiner = joiner;
        }
        return true;
    }

    // Where a chain may start for an array the recogniser found at `i` (at `String` of
    // `String.fromCharCode`, or at `fromCharCode` after a receiver it does not take): `String.`
    // before `fromCharCode`, and receivers such as `window.` before that.
    size_t itemStart(size_t i) const
    {
        size_t p = i;
        if (m_text.compare(i, 12, "fromCharCode") == 0) {
            while (p > 0 && isBlank(m_text[p - 1]))
                --p;
            if (p == 0 || m_text[p - 1] != '.')
                return i;
            --p;
            while (p > 0 && isBlank(m_text[p - 1]))
                --p;
            if (p < 6 || m_text.compare(p - 6, 6, "String") != 0)
                return i;
            p -= 6;
        } else if (m_text.compare(i, 6, "String") != 0) {
            return i;
        }
        while (p > 1 && m_text[p - 1] == '.' && isNameByte(m_text[p - 2])) {
            size_t start = p - 1;
            while (start > 0 && isNameByte(m_text[start - 1]))
                --start;
            p = start;
        }
        return p;
    }

private:
    struct Gap {
        size_t end = 0;
        Languages before = kEvery; // the languages in which it may stand before a joiner
        Languages after = kEvery;  // and after one
    };

    Gap gap(size_t i) const
    {
        Gap out;
        for (;;) {
            i = skipBlanks(i);
            if (at(i) == '_' && (i == 0 || !isNameByte(m_text[i - 1]))) {
                const size_t j = skipBlanks(i + 1);
                if (isBreak(at(j))) {
                    i = j + 1 + (at(j) == '\r' && at(j + 1) == '\n');
                    out.before &= bit(Language::VBScript);
                    out.after &= bit(Language::VBScript);
                    continue;
                }
            }
            if (at(i) == '\\' && isBreak(at(i + 1))) {
                i += 2 + (at(i + 1) == '\r' && at(i + 2) == '\n');
                out.before &= bit(Language::Python);
                out.after &= bit(Language::Python);
                continue;
            }
            if (isBreak(at(i))) {
                ++i;
                out.before &= bit(Language::JavaScript) | bit(Language::Php) | bit(Language::Sql);
                out.after &= bit(Language::JavaScript) | bit(Language::Php) | bit(Language::Sql) |
                    bit(Language::PowerShell);
                continue;
            }
            out.end = i;
            return out;
        }
    }

    std::string_view joinerAt(size_t i) const
    {
        const char c = at(i);
        if (c == '|' && at(i + 1) == '|' && at(i + 2) != '=')
            return "||";
        if (c == '&' && at(i + 1) != '&' && at(i + 1) != '=' &&
            !(lower(at(i + 1)) == 'h' && hexValue(at(i + 2)) >= 0))
            return "&";
        if (c == '+' && at(i + 1) != '+' && at(i + 1) != '=')
            return "+";
        if (c == '.' && at(i + 1) != '.' && at(i + 1) != '=' && !isDigit(at(i + 1)))
            return ".";
        return {};
    }

    static Languages joinerLanguages(std::string_view joiner)
    {
        if (joiner == "&")
            return bit(Language::VBScript);
        if (joiner == ".")
            return bit(Language::Php);
        if (joiner == "||")
            return bit(Language::Sql);
        return kEvery & ~bit(Language::Php);
    }

    // Whether a call starts at `i`; the chain is left as it was.
    bool callAt(size_t i, ParsedChain& chain) const
    {
        const size_t codes = chain.codes.size();
        const bool idiom = chain.idiom;
        const bool found = item(i, chain);
        if (found)
            chain.items.pop_back();
        chain.codes.resize(codes);
        chain.idiom = idiom;
        return found;
    }

    // One call at exactly `i`, appended to the chain; false when there is none.
    bool item(size_t i, ParsedChain& chain) const
    {
        // Past these a chain ends, so that its calls' offsets fit their fields.
        if (chain.codes.size() >= UINT32_MAX / 2)
            return false;
        Item out;
        out.begin = i;
        out.firstCode = uint32_t(chain.codes.size());
        std::optional<size_t> end;
        if (at(i) == '[')
            end = castItem(i, chain, out);
        else if (isNameByte(at(i)) && !isDigit(at(i)) && (i == 0 || !isNameByte(m_text[i - 1])))
            end = namedItem(i, chain, out);
        if (!end || *end - i > UINT32_MAX || chain.codes.size() >= UINT32_MAX) {
            chain.codes.resize(out.firstCode);
            return false;
        }
        out.length = uint32_t(*end - i);
        out.codes = uint32_t(chain.codes.size() - out.firstCode);
        chain.items.push_back(out);
        return true;
    }

    std::optional<size_t> castItem(size_t i, ParsedChain& chain, Item& out) const
    {
        if (sameWord(m_text.substr(i, 6), "[char]")) {
            out.languages = bit(Language::PowerShell);
            const size_t j = skipBlanks(i + 6);
            const std::optional<Number> code = at(j) == '(' ? primary(j, 0) : number(j);
            // Not before a member or an index; a type after it, as in [char]36[char]36, is no
            // index, and reads as its literal would.
            if (!code || (code->languages & out.languages) == 0 || at(code->end) == '.' ||
                (at(code->end) == '[' && !isLetter(at(code->end + 1))))
                return std::nullopt;
            chain.codes.push_back(asCode(code->value));
            return code->end;
        }
        if (!sameWord(m_text.substr(i, 8), "[char[]]"))
            return std::nullopt;
        out.languages = bit(Language::PowerShell);
        size_t j = skipBlanks(i + 8);
        if (at(j) == '@')
            j = skipBlanks(j + 1);
        const std::optional<size_t> close = codeList(j, chain, out.languages);
        if (!close || out.languages == 0)
            return std::nullopt;
        j = skipBlanks(*close);
        if (!sameWord(m_text.substr(j, 5), "-join") || isNameByte(at(j + 5)))
            return std::nullopt;
        j = skipBlanks(j + 5);
        if (!((at(j) == '\'' && at(j + 1) == '\'') || (at(j) == '"' && at(j + 1) == '"')))
            return std::nullopt;
        chain.idiom = true;
        return j + 2;
    }

    std::optional<size_t> namedItem(size_t i, ParsedChain& chain, Item& out) const
    {
        const size_t nameEnd = wordEnd(i);
        const std::string_view name = m_text.substr(i, nameEnd - i);
        size_t open = skipBlanks(nameEnd);
        bool several = false;
        if (name == "window" || name == "self" || name == "globalThis" || name == "this" ||
            name == "String") {
            size_t j = nameEnd;
            if (name != "String") {
                if (at(j) != '.')
                    return std::nullopt;
                const size_t e = wordEnd(j + 1);
                if (m_text.substr(j + 1, e - j - 1) != "String")
                    return std::nullopt;
                j = e;
            }
            j = skipBlanks(j);
            if (at(j) != '.')
                return std::nullopt;
            j = skipBlanks(j + 1);
            if (m_text.compare(j, 12, "fromCharCode") != 0 || isNameByte(at(j + 12)))
                return std::nullopt;
            open = skipBlanks(j + 12);
            out.languages = bit(Language::JavaScript);
            several = true;
        } else if (sameWord(name, "chr")) {
            out.languages = bit(Language::VBScript) | bit(Language::Php) | bit(Language::Sql) |
                (name == "chr" ? bit(Language::Python) : 0);
        } else if (sameWord(name, "chr$") || sameWord(name, "chrw") || sameWord(name, "chrw$")) {
            out.languages = bit(Language::VBScript);
        } else if (sameWord(name, "char")) {
            out.languages = bit(Language::Sql);
            several = true;
        } else {
            return std::nullopt;
        }
        if (out.languages != bit(Language::JavaScript)) {
            out.languages &= allowedBefore(i);
            if (out.languages & bit(Language::Sql) && isTypeLength(i))
                out.languages &= ~bit(Language::Sql);
        }
        if (out.languages == 0 || at(open) != '(')
            return std::nullopt;
        const std::optional<size_t> close = codeList(open, chain, out.languages);
        if (!close || out.languages == 0 || (!several && chain.codes.size() - out.firstCode != 1))
            return std::nullopt;
        return close;
    }

    // What may stand just before a name: not a member access, a namespace or a variable.
    Languages allowedBefore(size_t i) const
    {
        if (i == 0)
            return kEvery;
        const char c = m_text[i - 1];
        if (c == '.')
            return bit(Language::Php); // there it is the joiner
        if (c == '\\' || c == '>' || c == ':' || c == '$' || c == '@')
            return 0;
        return kEvery;
    }

    // SQL's CHAR(10) as a type: after AS, after a name or a variable, or as CONVERT's first argument.
    bool isTypeLength(size_t i) const
    {
        size_t p = i;
        while (p > 0 && (isBlank(m_text[p - 1]) || isBreak(m_text[p - 1])))
            --p;
        if (p == 0)
            return false;
        if (m_text[p - 1] == '(') {
            size_t q = p - 1;
            while (q > 0 && isBlank(m_text[q - 1]))
                --q;
            return q >= 7 && sameWord(m_text.substr(q - 7, 7), "convert") &&
                (q == 7 || !isNameByte(m_text[q - 8]));
        }
        if (!isNameByte(m_text[p - 1]) || isDigit(m_text[p - 1]))
            return false;
        size_t start = p - 1;
        while (start > 0 && (isNameByte(m_text[start - 1]) || m_text[start - 1] == '@'))
            --start;
        const std::string_view word = m_text.substr(start, p - start);
        static constexpr std::string_view kExpressionWords[] = {"select", "where", "and", "or",
            "not", "then", "else", "when", "return", "print", "exec", "execute", "values", "set",
            "like", "in", "is", "on", "by", "case", "having", "distinct", "all", "union", "from",
            "top"};
        if (word.front() == '@')
            return true;
        for (std::string_view keyword : kExpressionWords)
            if (sameWord(word, keyword))
                return false;
        return true;
    }

    // `( code, code, ... )` from `open`: the codes appended to the chain, the end past `)`.
    std::optional<size_t> codeList(size_t open, ParsedChain& chain, Languages& languages) const
    {
        if (at(open) != '(')
            return std::nullopt;
        size_t i = skipSpace(open + 1);
        for (;;) {
            const std::optional<Number> code = expression(i, 0);
            if (!code)
                return std::nullopt;
            languages &= code->languages;
            chain.codes.push_back(asCode(code->value));
            i = skipSpace(code->end);
            if (at(i) == ')')
                return i + 1;
            if (at(i) != ',')
                return std::nullopt;
            i = skipSpace(i + 1);
        }
    }

    std::optional<Number> number(size_t i) const
    {
        Number out;
        const bool zeroX = at(i) == '0' && lower(at(i + 1)) == 'x' && hexValue(at(i + 2)) >= 0;
        const bool ampH = at(i) == '&' && lower(at(i + 1)) == 'h' && hexValue(at(i + 2)) >= 0;
        size_t j = i;
        if (zeroX || ampH) {
            out.languages = zeroX ? kNotVb : bit(Language::VBScript);
            for (j = i + 2; hexValue(at(j)) >= 0; ++j)
                if (__builtin_mul_overflow(out.value, 16, &out.value) ||
                    __builtin_add_overflow(out.value, hexValue(at(j)), &out.value))
                    return std::nullopt;
            if (ampH && at(j) == '&' && !isNameByte(at(j + 1)))
                ++j;
            if (ampH && out.value > 0x7FFF && out.value <= 0xFFFF)
                out.value -= 0x10000; // an Integer in VB
        } else {
            if (!isDigit(at(i)))
                return std::nullopt;
            if (at(i) == '0' && isDigit(at(i + 1)))
                out.languages &= ~kNoLeadingZero;
            for (; isDigit(at(j)); ++j)
                if (__builtin_mul_overflow(out.value, 10, &out.value) ||
                    __builtin_add_overflow(out.value, at(j) - '0', &out.value))
                    return std::nullopt;
        }
        if (isNameByte(at(j)) || (at(j) == '.' && isDigit(at(j + 1))))
            return std::nullopt;
        out.end = j;
        return out;
    }

    // expression := term { (+|-) term }; term := unary { * unary }; unary := [+|-] unary | primary
    std::optional<Number> expression(size_t i, int depth) const
    {
        std::optional<Number> left = term(i, depth);
        while (left) {
            const size_t j = skipSpace(left->end);
            const char op = at(j);
            if ((op != '+' && op != '-') || at(j + 1) == op || at(j + 1) == '=')
                return left;
            const std::optional<Number> right = term(skipSpace(j + 1), depth);
            if (!right)
                return std::nullopt;
            int64_t value = 0;
            if (op == '+' ? __builtin_add_overflow(left->value, right->value, &value)
                          : __builtin_sub_overflow(left->value, right->value, &value))
                return std::nullopt;
            left = Number{value, right->end, Languages(left->languages & right->languages)};
        }
        return left;
    }

    std::optional<Number> term(size_t i, int depth) const
    {
        std::optional<Number> left = unary(i, depth);
        while (left) {
            const size_t j = skipSpace(left->end);
            if (at(j) != '*' || at(j + 1) == '*' || at(j + 1) == '=')
                return left;
            const std::optional<Number> right = unary(skipSpace(j + 1), depth);
            if (!right)
                return std::nullopt;
            int64_t value = 0;
            if (__builtin_mul_overflow(left->value, right->value, &value))
                return std::nullopt;
            left = Number{value, right->end, Languages(left->languages & right->languages)};
        }
        return left;
    }

    std::optional<Number> unary(size_t i, int depth) const
    {
        const char sign = at(i);
        if (sign != '+' && sign != '-')
            return primary(i, depth);
        if (depth >= kMaxDepth || at(i + 1) == sign)
            return std::nullopt;
        std::optional<Number> operand = unary(skipSpace(i + 1), depth + 1);
        if (!operand)
            return std::nullopt;
        if (sign == '-' && __builtin_sub_overflow(int64_t(0), operand->value, &operand->value))
            return std::nullopt;
        return operand;
    }

    std::optional<Number> primary(size_t i, int depth) const
    {
        if (at(i) != '(')
            return number(i);
        if (depth >= kMaxDepth)
            return std::nullopt;
        std::optional<Number> inner = expression(skipSpace(i + 1), depth + 1);
        if (!inner)
            return std::nullopt;
        const size_t close = skipSpace(inner->end);
        if (at(close) != ')')
            return std::nullopt;
        inner->end = close + 1;
        return inner;
    }

    std::string_view m_text;
};

// How many chains hold patterns of one language only, per language.
using PatternCounts = std::array<size_t, 6>;

void countPatterns(const Chain& chain, PatternCounts& counts)
{
    for (const Language language : kPreference)
        if (chain.languages == bit(language))
            ++counts[size_t(language)];
}

// The language whose patterns the text holds most.
std::optional<Language> languageOfCounts(const PatternCounts& counts)
{
    const auto best = std::max_element(counts.begin(), counts.end());
    if (*best == 0)
        return std::nullopt;
    return Language(best - counts.begin());
}

std::optional<Host> hostOfText(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (isBlank(text[i]) || isBreak(text[i])))
        ++i;
    const std::string_view head = text.substr(i, 15);
    // PHP code often follows a few lines of HTML or junk.
    if (sameWord(head.substr(0, 5), "<?php") ||
        text.substr(0, 4096).find("<?php") != std::string_view::npos)
        return Host::Php;
    if (sameWord(head.substr(0, 5), "<html") || sameWord(head.substr(0, 14), "<!doctype html") ||
        sameWord(head.substr(0, 7), "<script"))
        return Host::Html;
    return std::nullopt;
}

char fileQuote(std::string_view text)
{
    size_t single = 0;
    size_t dual = 0;
    for (const char c : text) {
        single += c == '\'';
        dual += c == '"';
    }
    return single > dual ? '\'' : '"';
}

class Rewriter {
public:
    Rewriter(std::string_view text, Host host, char quote, int layer, Watch watch = {}) :
        m_text(text), m_parser(text), m_host(host), m_quote(quote), m_layer(layer), m_watch(watch)
    {
    }

    bool cancelled() const
    {
        return m_watch.cancel && m_watch.cancel->load(std::memory_order_relaxed);
    }

    // The edits go to `sink` as each chain is settled, so neither the chains nor the edits of a
    // text are held whole: a text of millions of calls costs little more than itself.
    void run(const EditSink& sink)
    {
        const bool given = m_host != Host::Unknown;
        // Told by the file's head, else by the patterns of one language it holds most: those take
        // a pass before anything is written, which keeps the chains it finds while they are
        // smaller than the text, so that most files are read once.
        Chains kept;
        bool keptAll = true;
        if (!given) {
            if (const std::optional<Host> head = hostOfText(m_text)) {
                m_host = *head;
            } else {
                PatternCounts counts{};
                bool any = false;
                m_passes = 2;
                scan([&](const Chain& chain) {
                    any = true;
                    countPatterns(chain, counts);
                    if (keptAll && kept.bytes() + chain.items.size_bytes() > m_text.size()) {
                        keptAll = false;
                        kept = Chains();
                    }
                    if (keptAll)
                        kept.add(chain);
                });
                if (!any || cancelled())
                    return;
                const std::optional<Language> textLanguage = languageOfCounts(counts);
                m_host = textLanguage ? hostOf(*textLanguage) : Host::Unknown;
                m_pass = 1;
            }
        }
        m_hostLanguage = languageOfHost(m_host);
        if (m_host != Host::Unknown) {
            m_lexer.emplace(m_text, m_host);
        }
        Edits mine;
        const std::deque<HostString> none;
        const auto settled = [&](const Chain& chain) {
            if (m_lexer)
                m_lexer->advance(chain.end() + 1, chain.begin());
            const HostString* inside = nullptr;
            bool across = false;
            for (const HostString& hostString : m_lexer ? m_lexer->strings() : none) {
                if (hostString.begin > chain.end())
                    break;
                if (hostString.begin <= chain.begin() && chain.begin() < hostString.end)
                    inside = &hostString;
                else if (hostString.begin > chain.begin() && hostString.end < chain.end())
                    continue; // a string of the chain itself, as in -join ''
                else if (hostString.end > chain.begin() || hostString.begin < chain.end())
                    across = hostString.end > chain.begin();
            }
            if (inside && chain.end() > inside->end)
                across = true;
            m_comment = nullptr;
            if (m_lexer) {
                for (const HostComment& comment : m_lexer->comments()) {
                    if (comment.begin >= chain.end())
                        break;
                    if (comment.begin <= chain.begin() && chain.end() <= comment.end)
                        m_comment = &comment;
                    else
                        across = true;
                }
            }
            if (across)
                return;
            if (given && !inside && m_hostLanguage && (chain.languages & bit(*m_hostLanguage)) == 0)
                return; // another language's call in code of the host's
            mine.clear();
            if (!write(chain, inside, mine))
                return;
            for (size_t k = 0; k < mine.size(); ++k)
                sink(mine[k].begin, mine[k].end, mine.literal(k), mine[k].language);
        };
        if (m_passes == 2 && keptAll) {
            kept.each(settled, m_watch.cancel);
        } else {
            scan(settled);
        }
    }

    // The kind of file it was read as: the one given, or the one found from the text.
    Host host() const { return m_host; }

private:
    // Each chain of the text in order, to `each`: the recogniser's arrays are taken as they come
    // and let go, a chunk of the text at a time, and one chain is filled again for the next.
    template <typename Each>
    void scan(Each&& each)
    {
        constexpr size_t kChunk = size_t(1) << 20;
        size_t done = 0;
        // Told to spill, the recogniser keeps a long expression's input and codes out of memory:
        // the text is held here already, and the codes are read again from it.
        extract::ArrayStream stream(extract::ArrayStream::Spill::Yes);
        std::vector<extract::CodeArray> arrays;
        ParsedChain chain;
        for (size_t at = 0;; at += kChunk) {
            if (cancelled())
                return;
            if (m_watch.part && !m_text.empty())
                m_watch.part->store(
                    (double(m_pass) + double(std::min(at, m_text.size())) / double(m_text.size())) /
                        double(m_passes),
                    std::memory_order_relaxed);
            if (at < m_text.size())
                stream.feed(m_text.substr(at, kChunk), arrays);
            else
                stream.finish(arrays);
            for (const extract::CodeArray& array : arrays)
                done = chainsIn(array, done, chain, each);
            arrays.clear();
            if (at >= m_text.size())
                return;
        }
    }

    // The chains inside one array, from `done` on; where the last one ends.
    template <typename Each>
    size_t chainsIn(
        const extract::CodeArray& array, size_t done, ParsedChain& chain, Each& each) const
    {
        // Lists of numbers are arrays, no text: never replaced.
        if (array.kind == extract::Kind::Literal || array.kind == extract::Kind::BareList)
            return done;
        for (size_t i = std::max(done, array.begin); i < array.end && !cancelled();) {
            const size_t start = std::max(done, m_parser.itemStart(i));
            if (!m_parser.chainAt(start, chain)) {
                i = nextName(i + 1, array.end);
                continue;
            }
            done = chain.end();
            i = done;
            each(view(chain));
        }
        return done;
    }

    // The next place inside an array where a call may start.
    size_t nextName(size_t i, size_t end) const
    {
        while (
            i < end && !(m_text[i] == '[' || (isNameByte(m_text[i]) && !isNameByte(m_text[i - 1]))))
            ++i;
        return i;
    }

    // A pattern of one language takes it; one that several share, the host's, else the first of
    // them in a fixed order, so that a rewrite again settles what is left as before.
    Language settle(Languages languages) const
    {
        if (m_hostLanguage && languages & bit(*m_hostLanguage))
            return *m_hostLanguage;
        for (const Language language : kPreference)
            if (languages & bit(language))
                return language;
        return Language::JavaScript;
    }

    // The chain's edits into `mine`; false when it stays whole.
    bool write(const Chain& chain, const HostString* inside, Edits& mine) const
    {
        const Language language = settle(chain.languages);
        writeIn(chain, language, inside, mine);
        // A call that stays as written must be read in the chain's language again by the next
        // rewrite, when its neighbours are literals: else the chain stays whole.
        size_t edit = 0;
        for (const Item& call : chain.items) {
            while (edit < mine.size() && mine[edit].end < call.end())
                ++edit;
            const bool covered = edit < mine.size() && mine[edit].begin <= call.begin;
            if (!covered && settle(call.languages) != language)
                return false;
        }
        return !mine.empty();
    }

    void writeIn(
        const Chain& chain, Language language, const HostString* inside, Edits& edits) const
    {
        if (std::find(chain.codes.begin(), chain.codes.end(), kNoByte) != chain.codes.end())
            return;
        const size_t floor = inside ? inside->begin : 0;
        const size_t ceiling = inside ? inside->end : m_text.size();
        const size_t n = chain.items.size();
        if (chain.idiom) {
            if (bindBefore(m_text, floor, chain.begin(), language, "-join") >= Bind::Same ||
                bindAfter(m_text, chain.end(), ceiling, language, "-join") == Bind::Tighter)
                return;
            emit(chain, 0, 1, language, inside, edits);
            return;
        }
        size_t first = 0;
        size_t last = n; // the calls that may be merged: [first, last)
        bool merge = n > 1;
        if (merge) {
            const Bind before = bindBefore(m_text, floor, chain.begin(), language, chain.joiner);
            const bool concatenates = onlyConcatenates(language, chain.joiner);
            if (before == Bind::Tighter || before == Bind::Same ||
                (before == Bind::Joiner && !concatenates)) {
                if (concatenates)
                    first = 1;
                else
                    merge = false;
            }
            if (bindAfter(m_text, chain.end(), ceiling, language, chain.joiner) == Bind::Tighter)
                last = n - 1;
        }
        if (!merge || last <= first) {
            first = 0;
            last = 0;
        }
        for (size_t i = 0; i < n;) {
            if (i < first || i >= last) {
                emit(chain, i, i + 1, language, inside, edits);
                ++i;
                continue;
            }
            // A run of calls a literal can hold; a call it cannot hold stays as written.
            size_t j = i;
            while (j < last && holds(chain, j, language))
                ++j;
            if (j == i) {
                ++i;
                continue;
            }
            emit(chain, i, j, language, inside, edits);
            i = j;
        }
    }

    bool holds(const Chain& chain, size_t item, Language language) const
    {
        const Item& call = chain.items[item];
        for (size_t k = 0; k < call.codes; ++k)
            if (!literalHolds(
                    language, static_cast<unsigned char>(chain.codes[call.firstCode + k])))
                return false;
        return true;
    }

    // Calls [from, to) of the chain as one literal.
    void emit(const Chain& chain, size_t from, size_t to, Language language,
        const HostString* inside, Edits& edits) const
    {
        std::string text;
        for (size_t i = chain.items[from].firstCode;
             i < chain.items[to - 1].firstCode + chain.items[to - 1].codes; ++i)
            text += char(static_cast<unsigned char>(chain.codes[i]));
        text = layers(text, language);
        std::optional<std::string> literal = writeLiteral(language, text, m_quote);
        if (!literal)
            return;
        const size_t begin = chain.items[from].begin;
        const size_t end = chain.items[to - 1].end();
        // An escape character before it would take the literal's first character.
        if (begin > 0 && (m_text[begin - 1] == '\\' || m_text[begin - 1] == '`'))
            return;
        if (inside) {
            literal = escapeFor(*inside, *literal);
            if (!literal || closesHereString(*inside, begin, end, *literal))
                return;
        } else if ((m_comment && !m_comment->close.empty() &&
                       literal->find(m_comment->close) != std::string::npos) ||
            fuses(begin, end, *literal) ||
            (m_host != Host::Unknown && m_host != hostOf(language) && !standsAlone(*literal))) {
            return;
        }
        edits.add(begin, end, *literal, language);
    }

    // Whether a literal for [begin, end) would run into what stands just outside it: '' before
    // 'a' would open a triple-quoted string, "x" before "a" one string holding a quote, @ or a
    // name before a quote a here-string or a prefixed string (@"...", r'...').
    bool fuses(size_t begin, size_t end, std::string_view literal) const
    {
        const auto isQuote = [](char c) { return c == '\'' || c == '"' || c == '`'; };
        if (begin > 0) {
            const char before = m_text[begin - 1];
            if ((isQuote(before) && before == literal.front()) || before == '@' ||
                (isNameByte(before) && !isNumberEnd(begin)))
                return true;
        }
        return end < m_text.size() && isQuote(m_text[end]) && m_text[end] == literal.back();
    }

    // Whether a literal in a PowerShell here-string would make its closer with the bytes beside
    // it; nothing escapes there.
    bool closesHereString(
        const HostString& string, size_t begin, size_t end, std::string_view literal) const
    {
        if (string.quote != '@')
            return false;
        const std::string_view close = string.escape == Escape::Verbatim ? "'@" : "\"@";
        std::string around;
        if (begin > 0)
            around += m_text[begin - 1];
        around += literal;
        if (end < m_text.size())
            around += m_text[end];
        return around.find(close) != std::string::npos;
    }

    // Whether the name bytes before `at` are a number's (the code of a cast before it), which
    // prefixes no string.
    bool isNumberEnd(size_t at) const
    {
        size_t start = at;
        while (start > 0 && isNameByte(m_text[start - 1]))
            --start;
        return isDigit(m_text[start]);
    }

    // Whether the host reads another language's literal as strings from its first character to
    // its last, so that it opens nothing the rest of the file would then close.
    bool standsAlone(std::string_view literal) const
    {
        // What is no attribute in an HTML file is script.
        const std::vector<HostString> strings =
            findHostStrings(literal, m_host == Host::Html ? Host::JavaScript : m_host);
        if (strings.empty() || strings.front().begin != 1 ||
            strings.back().end + 1 != literal.size())
            return false;
        for (const HostString& string : strings)
            if (string.end >= literal.size())
                return false;
        return true;
    }

    // A decoded text rewritten by the same rules, again until nothing changes.
    std::string layers(std::string text, Language language) const
    {
        // Every call has a parenthesis or a bracket: a text without either has none.
        if (m_layer >= kMaxLayers || text.find_first_of("(]") == std::string::npos)
            return text;
        for (int pass = 0; pass < 4; ++pass) {
            Rewriter inner(text, hostOf(language), m_quote, m_layer + 1);
            std::string out;
            size_t at = 0;
            bool changed = false;
            inner.run([&](size_t begin, size_t end, std::string_view literal, Language) {
                out.append(text, at, begin - at);
                out += literal;
                at = end;
                changed = true;
            });
            if (!changed)
                break;
            out.append(text, at);
            text = std::move(out);
        }
        return text;
    }

    std::string_view m_text;
    Parser m_parser;
    Host m_host;
    char m_quote;
    int m_layer;
    Watch m_watch;
    int m_pass = 0; // which pass over the text is running, of m_passes, for the progress
    int m_passes = 1;
    std::optional<Language> m_hostLanguage;
    std::optional<HostLexer> m_lexer; // the host's strings and comments, when its kind is known
    const HostComment* m_comment = nullptr; // the one the chain being written lies in
};

enum class Encoding : uint8_t { Bytes, Utf8Bom, Utf16Le, Utf16Be };

bool validUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        uint64_t eight = 0;
        if (bytes.size() - i >= 8 &&
            (std::memcpy(&eight, bytes.data() + i, 8), (eight & 0x8080808080808080u) == 0)) {
            i += 8; // ASCII, eight bytes at once
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        const size_t n = c < 0x80 ? 1
            : (c >> 5) == 6       ? 2
            : (c >> 4) == 14      ? 3
            : (c >> 3) == 30      ? 4
                                  : 0;
        if (n == 0 || i + n > bytes.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// Line and column (from 1, in characters of the encoding) of each edit's start, in text order.
class Locator {
public:
    Locator(std::string_view text, bool utf8) : m_text(text), m_utf8(utf8) {}

    void to(size_t offset, Replacement& r)
    {
        for (; m_at < offset; ++m_at) {
            const char c = m_text[m_at];
            if (c == '\n' ||
                (c == '\r' && (m_at + 1 >= m_text.size() || m_text[m_at + 1] != '\n'))) {
                ++m_line;
                m_column = 1;
            } else {
                m_column += !m_utf8 || (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }
        }
        r.line = m_line;
        r.column = m_column;
    }

private:
    std::string_view m_text;
    bool m_utf8;
    size_t m_at = 0;
    size_t m_line = 1;
    size_t m_column = 1;
};

} // namespace

Rewritten rewriteScript(std::string_view bytes, Host host, bool describe, Watch watch, char quote)
{
    Encoding encoding = Encoding::Bytes;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        encoding = Encoding::Utf8Bom;
    else if (bytes.substr(0, 2) == "\xFF\xFE")
        encoding = Encoding::Utf16Le;
    else if (bytes.substr(0, 2) == "\xFE\xFF")
        encoding = Encoding::Utf16Be;
    const size_t mark = encoding == Encoding::Bytes ? 0 : encoding == Encoding::Utf8Bom ? 3 : 2;
    const bool wide = encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
    const size_t unit = wide ? 2 : 1;

    // A UTF-16 text is read one byte per code unit: ASCII stays, anything else stands as 0x80.
    std::string narrowed;
    std::string_view text = bytes.substr(mark);
    if (wide) {
        const size_t units = text.size() / 2;
        narrowed.resize(units);
        for (size_t i = 0; i < units; ++i) {
            const auto a = static_cast<unsigned char>(text[2 * i]);
            const auto b = static_cast<unsigned char>(text[2 * i + 1]);
            const unsigned code = encoding == Encoding::Utf16Le ? a | (b << 8) : (a << 8) | b;
            narrowed[i] = code < 0x80 ? char(code) : char(0x80);
        }
        text = narrowed;
    }
    if (quote != '\'' && quote != '"')
        quote = fileQuote(text);
    Rewriter rewriter(text, host, quote, 0, watch);

    // Written as the edits come: what lies before an edit is settled once it is there.
    Rewritten out;
    const std::string_view body = bytes.substr(mark);
    std::optional<Locator> locator;
    if (describe)
        locator.emplace(text, !wide && validUtf8(text));
    size_t at = 0;
    rewriter.run([&](size_t begin, size_t end, std::string_view literal, Language language) {
        if (out.count++ == 0) {
            out.text.reserve(bytes.size());
            out.text.append(bytes.substr(0, mark));
        }
        out.text.append(body.substr(at * unit, (begin - at) * unit));
        if (!wide) {
            out.text += literal;
        } else {
            for (const char c : literal) {
                if (encoding == Encoding::Utf16Be)
                    out.text += '\0';
                out.text += c;
                if (encoding == Encoding::Utf16Le)
                    out.text += '\0';
            }
        }
        at = end;
        if (!describe)
            return;
        Replacement& r = out.replaced.emplace_back();
        r.offset = mark + begin * unit;
        r.length = (end - begin) * unit;
        r.original = std::string(text.substr(begin, end - begin));
        r.literal = literal;
        r.language = language;
        locator->to(begin, r);
    });
    out.host = rewriter.host();
    out.quote = quote;
    out.cancelled = rewriter.cancelled();
    if (out.count == 0 || out.cancelled) {
        out.count = 0;
        out.replaced.clear();
        out.text = bytes;
        return out;
    }
    out.text.append(body.substr(at * unit));
    return out;
}

Host hostFromFileName(std::string_view name)
{
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return Host::Unknown;
    std::string extension;
    for (const char c : name.substr(dot + 1))
        extension += lower(c);
    static constexpr std::pair<std::string_view, Host> kExtensions[] = {{"js", Host::JavaScript},
        {"vbs", Host::VBScript}, {"vba", Host::VBScript}, {"bas", Host::VBScript},
        {"ps1", Host::PowerShell}, {"psm1", Host::PowerShell}, {"sql", Host::Sql},
        {"py", Host::Python}, {"php", Host::Php}, {"html", Host::Html}, {"htm", Host::Html},
        {"cs", Host::CSharp}, {"sh", Host::Shell}, {"bat", Host::Batch}, {"cmd", Host::Batch}};
    for (const auto& [known, kind] : kExtensions)
        if (extension == known)
            return kind;
    return Host::Unknown;
}

std::optional<Host> hostFromName(std::string_view name)
{
    static constexpr std::pair<std::string_view, Host> kNames[] = {{"javascript", Host::JavaScript},
        {"js", Host::JavaScript}, {"vbscript", Host::VBScript}, {"vba", Host::VBScript},
        {"vb", Host::VBScript}, {"powershell", Host::PowerShell}, {"ps", Host::PowerShell},
        {"sql", Host::Sql}, {"python", Host::Python}, {"py", Host::Python}, {"php", Host::Php},
        {"html", Host::Html}, {"csharp", Host::CSharp}, {"shell", Host::Shell},
        {"batch", Host::Batch}};
    for (const auto& [known, kind] : kNames)
        if (sameWord(name, known))
            return kind;
    return std::nullopt;
}

std::string_view languageName(Language language)
{
    static constexpr std::string_view kNames[] = {
        "javascript", "vbscript", "powershell", "sql", "python", "php"};
    return kNames[size_t(language)];
}

} // namespace rewrite
