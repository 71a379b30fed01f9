// Finds the character-code arrays in script or log text: calls, chains of calls, literals, bare lists.
#include "core/extract/CodeArrays.h"

#include <optional>

namespace extract {
namespace {

enum class Shape : uint8_t {
    Call,     // the name, spaces, then ( codes )
    Cast,     // the name, then one code: a number or ( expression )
    CastList, // the name, then ( codes ) or @( codes )
};

struct Pattern {
    std::u16string_view name; // lower case, matched in any letter case
    Shape shape;
    bool chains; // joined to its neighbours by & + || or . into one array
};

// The names that mark an array. A name made of word characters is matched as a whole word.
constexpr Pattern kPatterns[] = {
    {u"fromcharcode", Shape::Call, true}, // String.fromCharCode(72, 105)
    {u"fromcodepoint", Shape::Call, true},
    {u"chr", Shape::Call, true}, // VBScript, PHP, Perl, Python, Oracle
    {u"chr$", Shape::Call, true},
    {u"chrw", Shape::Call, true},
    {u"chrw$", Shape::Call, true},
    {u"chrb", Shape::Call, true},
    {u"chrb$", Shape::Call, true},
    {u"char", Shape::Call, true},   // SQL, spreadsheets, C++
    {u"nchar", Shape::Call, true},  // SQL Server
    {u"unichr", Shape::Call, true}, // Python 2
    {u"array", Shape::Call, false}, // VBScript Array(72, 105)
    {u"@", Shape::Call, false},     // PowerShell @(72, 105)
    {u"[char]", Shape::Cast, true}, // PowerShell [char]72
    {u"(char)", Shape::Cast, true}, // C, C#, Java (char)72
    {u"[char[]]", Shape::CastList, false},
    {u"[byte[]]", Shape::CastList, false},
};

// How many codes a list needs when no name above stands before it.
struct ListRule {
    size_t codes;
    size_t hexCodes;     // 0x or &H codes; fewer suffice, as a prose number is rarely hex
    bool onlyCharacters; // every code 0 to 10FFFF: the addresses of a memory dump are no text
};
constexpr ListRule kLiteral{2, 2, false}; // [72, 105] and {72, 105}; one code is often a subscript
constexpr ListRule kBare{8, 3, true};     // (72, 101, ...), x(72, 101, ...) and no brackets

// Words after which brackets open a list, not a subscript: `for c in[105, 100]`.
constexpr std::u16string_view kKeywords[] = {u"in", u"of", u"return", u"yield", u"await", u"case",
    u"then", u"else", u"do", u"and", u"or", u"not", u"new", u"print", u"echo", u"puts", u"throw",
    u"typeof", u"void", u"is", u"as", u"if", u"elif", u"while", u"when", u"foreach", u"from"};

// Parentheses deeper than this make an argument no constant code.
constexpr int kMaxDepth = 64;

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isWord(char16_t c)
{
    return isAsciiLetter(c) || isDigit(c) || c == u'_' || c == u'$' || (c >= 0x80 && c != 0xA0);
}
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; }
bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }
bool isSpace(char16_t c) { return isBlank(c) || isLineBreak(c) || c == u'\f' || c == u'\v'; }
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

int hexValue(char16_t c)
{
    if (isDigit(c))
        return c - u'0';
    c = lower(c);
    return c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
}

bool sameWord(std::u16string_view text, std::u16string_view lowerName)
{
    if (text.size() != lowerName.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != lowerName[i])
            return false;
    return true;
}

bool isKeyword(std::u16string_view word)
{
    for (std::u16string_view keyword : kKeywords)
        if (sameWord(word, keyword))
            return true;
    return false;
}

struct Number {
    int64_t value = 0;
    bool hex = false; // written in hex only: counts towards kBare.hexCodes
    size_t end = 0;
};

struct Codes {
    std::vector<int64_t> codes;
    size_t hexCodes = 0;
    size_t end = 0;
};

class Scanner {
public:
    explicit Scanner(std::u16string_view text) : m_text(text) {}

    std::vector<CodeArray> run()
    {
        size_t i = 0;
        while (i < m_text.size())
            i = step(i);
        return std::move(m_found);
    }

private:
    char16_t at(size_t i) const { return i < m_text.size() ? m_text[i] : u'\0'; }

    // Spaces, line breaks and the VB line continuation, a lone `_` at the end of a line.
    size_t skipSpace(size_t i) const
    {
        for (;;) {
            while (i < m_text.size() && isSpace(m_text[i]))
                ++i;
            if (at(i) != u'_' || (i > 0 && isWord(m_text[i - 1])))
                return i;
            size_t j = i + 1;
            while (isBlank(at(j)))
                ++j;
            if (!isLineBreak(at(j)))
                return i;
            i = j;
        }
    }

    size_t skipBlanks(size_t i) const
    {
        while (isBlank(at(i)))
            ++i;
        return i;
    }

    size_t wordEnd(size_t i) const
    {
        while (i < m_text.size() && isWord(m_text[i]))
            ++i;
        return i;
    }

    // Decides at one position and says where to go on.
    size_t step(size_t i)
    {
        const char16_t c = m_text[i];
        if (const auto named = patternAt(i)) {
            if (auto end = namedArray(i))
                return *end;
            return named->nameEnd;
        }
        if (isWord(c) && !isDigit(c))
            return wordEnd(i);
        if (c == u'[')
            return bracketed(i, u']', !opensSubscript(i));
        if (c == u'{')
            return bracketed(i, u'}', braceOpensList(i));
        if (c == u'(')
            return parenthesised(i);
        if ((isDigit(c) || (c == u'&' && lower(at(i + 1)) == u'h')) && mayStartBareList(i))
            return bareList(i);
        if (isDigit(c))
            return wordEnd(i);
        return i + 1;
    }

    struct Named {
        const Pattern* pattern;
        size_t nameEnd;
    };

    std::optional<Named> patternAt(size_t i) const
    {
        const char16_t c = m_text[i];
        if (isWord(c)) {
            if (isDigit(c) || (i > 0 && isWord(m_text[i - 1])))
                return std::nullopt;
            const size_t end = wordEnd(i);
            const std::u16string_view word = m_text.substr(i, end - i);
            for (const Pattern& p : kPatterns)
                if (p.name.front() == lower(c) && sameWord(word, p.name))
                    return Named{&p, end};
            return std::nullopt;
        }
        if (c != u'[' && c != u'@' && c != u'(')
            return std::nullopt;
        for (const Pattern& p : kPatterns)
            if (!isWord(p.name.front()) && m_text.size() - i >= p.name.size() &&
                sameWord(m_text.substr(i, p.name.size()), p.name))
                return Named{&p, i + p.name.size()};
        return std::nullopt;
    }

    // One named item at i: its codes, or nullopt when it is not an array.
    std::optional<Codes> namedItem(size_t i) const
    {
        const std::optional<Named> named = patternAt(i);
        if (!named)
            return std::nullopt;
        size_t j = named->nameEnd;
        switch (named->pattern->shape) {
        case Shape::Call:
            // String['fromCharCode'](72, 105)
            if ((at(j) == u'\'' || at(j) == u'"') && at(j + 1) == u']')
                j += 2;
            j = skipBlanks(j);
            if (at(j) != u'(')
                return std::nullopt;
            return list(j, u')');
        case Shape::Cast: {
            j = skipBlanks(j);
            const std::optional<Number> code = primary(j, 0);
            if (!code)
                return std::nullopt;
            return Codes{{code->value}, code->hex ? size_t(1) : 0, code->end};
        }
        case Shape::CastList:
            j = skipBlanks(j);
            if (at(j) == u'@')
                j = skipBlanks(j + 1);
            if (at(j) != u'(')
                return std::nullopt;
            return list(j, u')');
        }
        return std::nullopt;
    }

    // A named item at i and the chainable items joined to it; the end of the array, or nullopt.
    std::optional<size_t> namedArray(size_t i)
    {
        std::optional<Codes> first = namedItem(i);
        if (!first || first->codes.empty())
            return std::nullopt;
        CodeArray array{i, first->end, std::move(first->codes)};
        if (patternAt(i)->pattern->chains) {
            while (const std::optional<size_t> next = joined(array.end)) {
                std::optional<Codes> more = namedItem(*next);
                if (!more || more->codes.empty() || !patternAt(*next)->pattern->chains)
                    break;
                array.codes.insert(array.codes.end(), more->codes.begin(), more->codes.end());
                array.end = more->end;
            }
        }
        const size_t end = array.end;
        m_found.push_back(std::move(array));
        return end;
    }

    // After an item ending at i: where the next name starts when a joiner follows, skipping a
    // receiver such as `String.` or `String['` before it.
    std::optional<size_t> joined(size_t i) const
    {
        i = skipSpace(i);
        if (at(i) == u'|' && at(i + 1) == u'|')
            i += 2;
        else if ((at(i) == u'&' && at(i + 1) != u'&') || at(i) == u'+' || at(i) == u'.')
            i += 1;
        else
            return std::nullopt;
        i = skipSpace(i);
        for (;;) {
            if (patternAt(i))
                return i;
            if (!isWord(at(i)) || isDigit(at(i)))
                return std::nullopt;
            const size_t end = wordEnd(i);
            if (at(end) == u'.')
                i = end + 1;
            else if (at(end) == u'[' && (at(end + 1) == u'\'' || at(end + 1) == u'"'))
                i = end + 2;
            else
                return std::nullopt;
        }
    }

    // A list from the bracket at i to its closer; nullopt unless every item is a constant code.
    std::optional<Codes> list(size_t open, char16_t close) const
    {
        Codes out;
        size_t i = skipSpace(open + 1);
        if (at(i) == close) {
            out.end = i + 1;
            return out;
        }
        for (;;) {
            const std::optional<Number> code = expression(i, 0);
            if (!code)
                return std::nullopt;
            out.codes.push_back(code->value);
            out.hexCodes += code->hex ? 1 : 0;
            i = skipSpace(code->end);
            if (at(i) == close) {
                out.end = i + 1;
                return out;
            }
            if (at(i) != u',')
                return std::nullopt;
            i = skipSpace(i + 1);
            if (at(i) == close) { // a trailing comma
                out.end = i + 1;
                return out;
            }
        }
    }

    static bool enough(const Codes& codes, ListRule rule)
    {
        if (codes.codes.empty())
            return false;
        if (rule.onlyCharacters)
            for (int64_t code : codes.codes)
                if (code < 0 || code > 0x10FFFF)
                    return false;
        return codes.codes.size() >= rule.codes || codes.hexCodes >= rule.hexCodes;
    }

    size_t record(size_t begin, Codes codes)
    {
        m_found.push_back(CodeArray{begin, codes.end, std::move(codes.codes)});
        return codes.end;
    }

    // A list in brackets or braces; one that is no list (a subscript, a regular expression's
    // repeat count) is passed over whole when it holds only numbers, so its numbers stay unread.
    size_t bracketed(size_t i, char16_t close, bool isList)
    {
        std::optional<Codes> codes = list(i, close);
        if (!codes)
            return i + 1;
        if (isList && enough(*codes, kLiteral))
            return record(i, std::move(*codes));
        return codes->end;
    }

    size_t parenthesised(size_t i)
    {
        std::optional<Codes> codes = list(i, u')');
        if (!codes)
            return i + 1;
        if (enough(*codes, kBare))
            return record(i, std::move(*codes));
        return codes->end;
    }

    // Brackets straight after a name, a closing bracket or a quote index something.
    bool opensSubscript(size_t i) const
    {
        size_t p = i;
        while (p > 0 && isBlank(m_text[p - 1]))
            --p;
        if (p == 0)
            return false;
        const char16_t c = m_text[p - 1];
        if (c == u')' || c == u']' || c == u'"' || c == u'\'' || c == u'`')
            return true;
        if (!isWord(c))
            return false;
        size_t start = p - 1;
        while (start > 0 && isWord(m_text[start - 1]))
            --start;
        return !isKeyword(m_text.substr(start, p - start));
    }

    // True when the brackets that end just before `end` hold at most a size: `[]`, `[276]`, `()`.
    bool typedArrayBefore(size_t end) const
    {
        if (end == 0)
            return false;
        const char16_t close = m_text[end - 1];
        const char16_t open = close == u']' ? u'[' : close == u')' ? u'(' : u'\0';
        if (open == u'\0')
            return false;
        size_t p = end - 1;
        while (p > 0 && (isBlank(m_text[p - 1]) || isDigit(m_text[p - 1])))
            --p;
        return p > 0 && m_text[p - 1] == open;
    }

    // Braces hold a list after an operator, `=`, `(`, a comma or a line break, and after a typed
    // array such as `byte[] {`, `byte[276] {`, `Byte() {` or `[]byte{`; straight after a word, a closing bracket,
    // a quote, `.` or `\` they are a block, a format item or a repeat count (`\d{2,4}`).
    bool braceOpensList(size_t i) const
    {
        if (i == 0)
            return true;
        size_t p = i;
        const bool spaced = isBlank(m_text[p - 1]);
        while (p > 0 && isBlank(m_text[p - 1]))
            --p;
        if (p == 0 || isLineBreak(m_text[p - 1]))
            return true;
        const char16_t c = m_text[p - 1];
        if (c == u']' || c == u')')
            return typedArrayBefore(p);
        if (isWord(c)) {
            size_t start = p - 1;
            while (start > 0 && isWord(m_text[start - 1]))
                --start;
            return spaced || typedArrayBefore(start);
        }
        return !(c == u'"' || c == u'\'' || c == u'`' || c == u'.' || c == u'\\');
    }

    // Not inside a word, a version number, a date or a time, nor after a sign or an operator.
    bool mayStartBareList(size_t i) const
    {
        if (i == 0)
            return true;
        const char16_t c = m_text[i - 1];
        return !isWord(c) &&
            std::u16string_view(u".-+*/:#%^\\").find(c) == std::u16string_view::npos;
    }

    // A plain number of a bare list ends at a space, a comma or a bracket; not at a point, a
    // sign, a slash or a colon, which would make it part of a version, a sum, a date or a time.
    bool bareNumberEnds(size_t i) const
    {
        const char16_t c = at(i);
        return !isWord(c) &&
            std::u16string_view(u".-+*/:#%^\\").find(c) == std::u16string_view::npos;
    }

    // Numbers with commas between them (or only spaces, between hex codes), no brackets around.
    size_t bareList(size_t i)
    {
        Codes codes;
        const size_t begin = i;
        std::optional<Number> code = number(i);
        if (!code || !bareNumberEnds(code->end))
            return wordEnd(i + 1);
        for (;;) {
            codes.codes.push_back(code->value);
            codes.hexCodes += code->hex ? 1 : 0;
            codes.end = code->end;
            size_t j = skipSpace(code->end);
            const bool comma = at(j) == u',';
            if (comma)
                j = skipSpace(j + 1);
            else if (!code->hex || j == code->end)
                break;
            code = number(j);
            if (!code || !bareNumberEnds(code->end) || (!comma && !code->hex))
                break;
        }
        if (enough(codes, kBare))
            return record(begin, std::move(codes));
        return codes.end;
    }

    // An integer literal: decimal, 0x hex or &H hex (with VB's optional & type suffix).
    std::optional<Number> number(size_t i) const
    {
        Number out;
        const bool zeroX = at(i) == u'0' && lower(at(i + 1)) == u'x' && hexValue(at(i + 2)) >= 0;
        const bool ampH = at(i) == u'&' && lower(at(i + 1)) == u'h' && hexValue(at(i + 2)) >= 0;
        if (zeroX || ampH) {
            out.hex = true;
            size_t j = i + 2;
            for (; hexValue(at(j)) >= 0; ++j)
                if (__builtin_mul_overflow(out.value, 16, &out.value) ||
                    __builtin_add_overflow(out.value, hexValue(at(j)), &out.value))
                    return std::nullopt;
            if (ampH && at(j) == u'&' && endsItem(skipBlanks(j + 1)))
                ++j;
            if (isWord(at(j)))
                return std::nullopt;
            out.end = j;
            return out;
        }
        if (!isDigit(at(i)))
            return std::nullopt;
        size_t j = i;
        for (; isDigit(at(j)); ++j)
            if (__builtin_mul_overflow(out.value, 10, &out.value) ||
                __builtin_add_overflow(out.value, at(j) - u'0', &out.value))
                return std::nullopt;
        if (isWord(at(j)) || (at(j) == u'.' && isDigit(at(j + 1))))
            return std::nullopt;
        out.end = j;
        return out;
    }

    bool endsItem(size_t i) const
    {
        const char16_t c = at(i);
        return i >= m_text.size() || isLineBreak(c) || c == u')' || c == u',' || c == u']' ||
            c == u'}';
    }

    // expression := term { (+|-) term }; term := unary { * unary }; unary := [+|-] unary | primary
    std::optional<Number> expression(size_t i, int depth) const
    {
        std::optional<Number> left = term(i, depth);
        while (left) {
            const size_t j = skipSpace(left->end);
            const char16_t op = at(j);
            if (op != u'+' && op != u'-')
                return left;
            const std::optional<Number> right = term(skipSpace(j + 1), depth);
            if (!right)
                return std::nullopt;
            int64_t value = 0;
            if (op == u'+' ? __builtin_add_overflow(left->value, right->value, &value)
                           : __builtin_sub_overflow(left->value, right->value, &value))
                return std::nullopt;
            left = Number{value, left->hex && right->hex, right->end};
        }
        return left;
    }

    std::optional<Number> term(size_t i, int depth) const
    {
        std::optional<Number> left = unary(i, depth);
        while (left) {
            const size_t j = skipSpace(left->end);
            if (at(j) != u'*' || at(j + 1) == u'*') // ** is a power
                return left;
            const std::optional<Number> right = unary(skipSpace(j + 1), depth);
            if (!right)
                return std::nullopt;
            int64_t value = 0;
            if (__builtin_mul_overflow(left->value, right->value, &value))
                return std::nullopt;
            left = Number{value, left->hex && right->hex, right->end};
        }
        return left;
    }

    std::optional<Number> unary(size_t i, int depth) const
    {
        const char16_t sign = at(i);
        if (sign != u'+' && sign != u'-')
            return primary(i, depth);
        if (depth >= kMaxDepth)
            return std::nullopt;
        std::optional<Number> operand = unary(skipSpace(i + 1), depth + 1);
        if (!operand)
            return std::nullopt;
        if (sign == u'-' && __builtin_sub_overflow(int64_t(0), operand->value, &operand->value))
            return std::nullopt;
        return operand;
    }

    std::optional<Number> primary(size_t i, int depth) const
    {
        if (at(i) != u'(')
            return number(i);
        if (depth >= kMaxDepth)
            return std::nullopt;
        std::optional<Number> inner = expression(skipSpace(i + 1), depth + 1);
        if (!inner)
            return std::nullopt;
        const size_t close = skipSpace(inner->end);
        if (at(close) != u')')
            return std::nullopt;
        inner->end = close + 1;
        return inner;
    }

    std::u16string_view m_text;
    std::vector<CodeArray> m_found;
};

} // namespace

std::vector<CodeArray> findCodeArrays(std::u16string_view text) { return Scanner(text).run(); }

std::u16string joinCodes(const std::vector<int64_t>& codes, std::u16string_view separator)
{
    std::u16string out;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i > 0)
            out += separator;
        for (char c : std::to_string(codes[i]))
            out.push_back(char16_t(c));
    }
    return out;
}

} // namespace extract
