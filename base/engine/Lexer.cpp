// Splits an expression text into tokens.
#include "base/engine/Lexer.h"

#include "base/engine/CaseMapping.h"
#include "base/engine/Digits.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace script {

namespace {

// Reads an expression one token per call: next skips blanks and line continuations, then picks a
// reader by the first character. The readers share m_pos and move it past what they consume before
// make measures the token, so a new reader must advance it first. Tokens hold positions into the
// text, not copies, and a fault comes back as an Error token with its code. Words go through
// keywordKind to part keywords from names, and unquote folds the doubled quotes of a string
// afterwards.
constexpr uint32_t kMaxIdentifier = 255;

// ASCII only, so a word cannot start with or contain an accented letter; outside strings, dates
// and comments next reports one as InvalidCharacter.
bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == 0xA0;
}
bool isLineBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029; }

struct Keyword {
    std::u16string_view word;
    TokenKind kind;
};

// Words must be in lower case and at most eight characters long: keywordKind lowers only the text
// it is given, and returns Name for longer words before it looks here.
constexpr Keyword kKeywords[] = {
    {u"and", TokenKind::KwAnd},
    {u"or", TokenKind::KwOr},
    {u"not", TokenKind::KwNot},
    {u"xor", TokenKind::KwXor},
    {u"eqv", TokenKind::KwEqv},
    {u"imp", TokenKind::KwImp},
    {u"mod", TokenKind::KwMod},
    {u"is", TokenKind::KwIs},
    {u"true", TokenKind::KwTrue},
    {u"false", TokenKind::KwFalse},
    {u"empty", TokenKind::KwEmpty},
    {u"null", TokenKind::KwNull},
    {u"nothing", TokenKind::KwNothing},
    {u"call", TokenKind::Reserved},
    {u"case", TokenKind::Reserved},
    {u"class", TokenKind::Reserved},
    {u"const", TokenKind::Reserved},
    {u"dim", TokenKind::Reserved},
    {u"do", TokenKind::Reserved},
    {u"each", TokenKind::Reserved},
    {u"else", TokenKind::Reserved},
    {u"elseif", TokenKind::Reserved},
    {u"end", TokenKind::Reserved},
    {u"erase", TokenKind::Reserved},
    {u"exit", TokenKind::Reserved},
    {u"for", TokenKind::Reserved},
    {u"function", TokenKind::Reserved},
    {u"get", TokenKind::Reserved},
    {u"goto", TokenKind::Reserved},
    {u"if", TokenKind::Reserved},
    {u"in", TokenKind::Reserved},
    {u"let", TokenKind::Reserved},
    {u"loop", TokenKind::Reserved},
    {u"me", TokenKind::Reserved},
    {u"new", TokenKind::Reserved},
    {u"next", TokenKind::Reserved},
    {u"on", TokenKind::Reserved},
    {u"option", TokenKind::Reserved},
    {u"preserve", TokenKind::Reserved},
    {u"private", TokenKind::Reserved},
    {u"property", TokenKind::Reserved},
    {u"public", TokenKind::Reserved},
    {u"redim", TokenKind::Reserved},
    {u"rem", TokenKind::Reserved},
    {u"resume", TokenKind::Reserved},
    {u"select", TokenKind::Reserved},
    {u"set", TokenKind::Reserved},
    {u"step", TokenKind::Reserved},
    {u"stop", TokenKind::Reserved},
    {u"sub", TokenKind::Reserved},
    {u"then", TokenKind::Reserved},
    {u"to", TokenKind::Reserved},
    {u"until", TokenKind::Reserved},
    {u"wend", TokenKind::Reserved},
    {u"while", TokenKind::Reserved},
    {u"with", TokenKind::Reserved},
};

TokenKind keywordKind(std::u16string_view w)
{
    if (w.size() > 8)
        return TokenKind::Name;
    for (const auto& k : kKeywords) {
        if (k.word.size() != w.size() || k.word[0] != asciiLower(w[0]))
            continue;
        size_t i = 0;
        while (i < w.size() && asciiLower(w[i]) == k.word[i])
            ++i;
        if (i == w.size())
            return k.kind;
    }
    return TokenKind::Name;
}

} // namespace

Token Lexer::make(TokenKind kind, uint32_t start) const
{
    Token t;
    t.kind = kind;
    t.pos = start;
    t.length = m_pos - start;
    return t;
}

Token Lexer::fail(ErrorCode code, uint32_t start) const
{
    Token t;
    t.kind = TokenKind::Error;
    t.pos = start;
    t.error = code;
    return t;
}

bool Lexer::restIsBlank() const
{
    for (uint32_t i = m_pos; i < m_text.size(); ++i) {
        char16_t c = m_text[i];
        if (c == u'\'') {
            // The comment runs to its line break, and the outer loop then steps over that break,
            // so the lines after it are checked too.
            while (i < m_text.size() && !isLineBreak(m_text[i]))
                ++i;
            if (i >= m_text.size())
                return true;
            continue;
        }
        if (!isBlank(c) && !isLineBreak(c))
            return false;
    }
    return true;
}

Token Lexer::next()
{
    const uint32_t n = uint32_t(m_text.size());
    for (;;) {
        while (m_pos < n && isBlank(m_text[m_pos]))
            ++m_pos;
        // A line continuation: an underscore that ends its line.
        if (m_pos < n && m_text[m_pos] == u'_') {
            uint32_t p = m_pos + 1;
            while (p < n && isBlank(m_text[p]))
                ++p;
            if (p < n && isLineBreak(m_text[p])) {
                m_pos = p + 1;
                // A carriage return and line feed count as one break; otherwise the line feed left
                // over would end the expression.
                if (m_text[p] == u'\r' && m_pos < n && m_text[m_pos] == u'\n')
                    ++m_pos;
                // Starts over, since the next line may open with blanks or be another
                // continuation. An underscore with anything else after it ends up as
                // InvalidCharacter below.
                continue;
            }
        }
        break;
    }
    if (m_pos >= n)
        return make(TokenKind::End, m_pos);
    const uint32_t start = m_pos;
    const char16_t c = m_text[m_pos];
    // m_pos stays on the character, so further calls give End again and restIsBlank sees it: a
    // comment or line break may pass there, a colon does not.
    if (c == u'\'' || isLineBreak(c) || c == u':')
        return make(TokenKind::End, m_pos);
    if (isDecimalDigit(c) || (c == u'.' && m_pos + 1 < n && isDecimalDigit(m_text[m_pos + 1])))
        return number(start);
    if (isLetter(c))
        return word(start);
    // From here m_pos is one past c, which gives the single-character tokens a length of 1 and
    // lets comparison and radixNumber look at the second character.
    ++m_pos;
    switch (c) {
    case u'(': return make(TokenKind::LParen, start);
    case u')': return make(TokenKind::RParen, start);
    case u',': return make(TokenKind::Comma, start);
    case u'.': return make(TokenKind::Dot, start);
    case u'+': return make(TokenKind::Plus, start);
    case u'-': return make(TokenKind::Minus, start);
    case u'*': return make(TokenKind::Star, start);
    case u'/': return make(TokenKind::Slash, start);
    case u'\\': return make(TokenKind::Backslash, start);
    case u'^': return make(TokenKind::Caret, start);
    case u'=':
    case u'<':
    case u'>': return comparison(start);
    case u'&':
        // An & directly before h or o is taken as a radix prefix, never as the operator: &order
        // fails because no octal digit follows the o.
        if (m_pos < n && (asciiLower(m_text[m_pos]) == u'h' || asciiLower(m_text[m_pos]) == u'o'))
            return radixNumber(start);
        return make(TokenKind::Ampersand, start);
    case u'"': {
        while (m_pos < n) {
            if (isLineBreak(m_text[m_pos]))
                break;
            // A doubled quote stays inside the string; a single one closes it. For "a""b" at
            // position 0, m_pos stops at 5, giving pos 1 and length 4, the text a""b for unquote.
            if (m_text[m_pos] == u'"') {
                if (m_pos + 1 < n && m_text[m_pos + 1] == u'"') {
                    m_pos += 2;
                    continue;
                }
                Token t;
                t.kind = TokenKind::String;
                t.pos = start + 1;
                t.length = m_pos - start - 1;
                ++m_pos;
                return t;
            }
            ++m_pos;
        }
        return fail(ErrorCode::UnterminatedString, start);
    }
    case u'#': {
        while (m_pos < n && m_text[m_pos] != u'#' && !isLineBreak(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= n || m_text[m_pos] != u'#')
            return fail(ErrorCode::SyntaxError, start);
        Token t;
        t.kind = TokenKind::DateLiteral;
        t.pos = start + 1;
        t.length = m_pos - start - 1;
        ++m_pos;
        return t;
    }
    default: return fail(ErrorCode::InvalidCharacter, start);
    }
}

// A comparison operator of one or two characters; each two-character one may be written in either
// order (=> is >=, >< is <>).
Token Lexer::comparison(uint32_t start)
{
    struct Pair {
        char16_t first, second;
        TokenKind kind;
    };
    static constexpr Pair kPairs[] = {
        {u'<', u'>', TokenKind::NotEqual},
        {u'>', u'<', TokenKind::NotEqual},
        {u'<', u'=', TokenKind::LessEqual},
        {u'=', u'<', TokenKind::LessEqual},
        {u'>', u'=', TokenKind::GreaterEqual},
        {u'=', u'>', TokenKind::GreaterEqual},
    };
    // m_pos already stands after the first character. Only an adjacent second one is joined, so <
    // = with a blank between gives two tokens, as does ==.
    const char16_t first = m_text[start];
    if (m_pos < m_text.size())
        for (const Pair& p : kPairs)
            if (p.first == first && p.second == m_text[m_pos]) {
                ++m_pos;
                return make(p.kind, start);
            }
    return make(first == u'=' ? TokenKind::Equal
            : first == u'<'   ? TokenKind::Less
                              : TokenKind::Greater,
        start);
}

// Tries the digits as a whole number first, and rereads them as text for from_chars only when a
// point, an exponent or more digits follow. The sign is not part of the number: next returns Minus
// for it.
Token Lexer::number(uint32_t start)
{
    const uint32_t n = uint32_t(m_text.size());
    // Plain integers, the common case, need no floating-point parse.
    {
        const DigitRun run = scanDecimal(m_text, m_pos, 18);
        const uint64_t v = run.value;
        const uint32_t p = uint32_t(run.end);
        // For .5 the run is empty and stops at the point, so it falls through; m_pos has not
        // moved, and the parse below starts again at the first character.
        if (p == n ||
            (!isDecimalDigit(m_text[p]) && m_text[p] != u'.' && asciiLower(m_text[p]) != u'e')) {
            m_pos = p;
            Token t = make(TokenKind::Number, start);
            t.number = double(v);
            // 32767 is Integer, 32768 Long and 2147483648 Double. With the sign apart, -32768 is
            // read as Minus and a Long.
            t.numberType = v <= 32767 ? Type::Integer : v <= 2147483647 ? Type::Long : Type::Double;
            return t;
        }
    }
    bool floating = false;
    std::string ascii;
    while (m_pos < n && isDecimalDigit(m_text[m_pos]))
        ascii.push_back(char(m_text[m_pos++]));
    if (m_pos < n && m_text[m_pos] == u'.') {
        floating = true;
        ascii.push_back('.');
        ++m_pos;
        while (m_pos < n && isDecimalDigit(m_text[m_pos]))
            ascii.push_back(char(m_text[m_pos++]));
    }
    // An e after the digits must lead to an exponent: 1e5 and 1e-5 pass, while 1e, 1e+ and 1else
    // are InvalidNumber rather than a number and a name.
    if (m_pos < n && asciiLower(m_text[m_pos]) == u'e') {
        uint32_t p = m_pos + 1;
        if (p < n && (m_text[p] == u'+' || m_text[p] == u'-'))
            ++p;
        if (p < n && isDecimalDigit(m_text[p])) {
            floating = true;
            ascii.push_back('e');
            for (uint32_t i = m_pos + 1; i < p; ++i)
                ascii.push_back(char(m_text[i]));
            m_pos = p;
            while (m_pos < n && isDecimalDigit(m_text[m_pos]))
                ascii.push_back(char(m_text[m_pos++]));
        } else {
            return fail(ErrorCode::InvalidNumber, start);
        }
    }
    Token t = make(TokenKind::Number, start);
    double v = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    // from_chars reports overflow and underflow alike; a negative exponent is taken to mean
    // underflow, so 1e-400 becomes 0, while 1e400 is InvalidNumber.
    if (ec == std::errc::result_out_of_range && ascii.find("e-") != std::string::npos)
        v = 0;
    else if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(v))
        return fail(ErrorCode::InvalidNumber, start);
    t.number = v;
    if (floating)
        t.numberType = Type::Double;
    else if (v <= 32767)
        t.numberType = Type::Integer;
    else if (v <= 2147483647)
        t.numberType = Type::Long;
    else
        t.numberType = Type::Double;
    return t;
}

Token Lexer::radixNumber(uint32_t start)
{
    const uint32_t n = uint32_t(m_text.size());
    const int radix = asciiLower(m_text[m_pos]) == u'h' ? 16 : 8;
    ++m_pos;
    const DigitRun run = scanRadix(m_text, m_pos, radix);
    const bool digits = run.end > m_pos;
    const uint64_t big = run.value;
    m_pos = uint32_t(run.end);
    if (!digits || big > kLargestRadixPattern)
        return fail(!digits ? ErrorCode::SyntaxError : ErrorCode::InvalidNumber, start);
    // Without the & suffix a pattern of up to 16 bits is read as 16 bits (&HFFFF is -1); with it,
    // always as 32 bits, and then typed by the value it gives (&HFFFFFFFF& is Integer -1).
    const bool suffix = m_pos < n && m_text[m_pos] == u'&';
    // An & right after the digits belongs to the number, so &HFF&1 gives 255 and then 1 with no
    // operator between.
    if (suffix)
        ++m_pos;
    Token t = make(TokenKind::Number, start);
    if (!suffix && big <= 0xFFFF) {
        t.numberType = Type::Integer;
        t.number = double(radixPattern(big));
        return t;
    }
    // Patterns with the top bit set turn negative: &H80000000 is -2147483648. Without the suffix
    // the result here is Long, as with &H10000, which is 65536; &HFFFF& is 65535, too big for
    // Integer, so also Long.
    const int32_t value = int32_t(uint32_t(big));
    t.number = double(value);
    t.numberType = suffix && value >= INT16_MIN && value <= INT16_MAX ? Type::Integer : Type::Long;
    return t;
}

Token Lexer::word(uint32_t start)
{
    const uint32_t n = uint32_t(m_text.size());
    while (m_pos < n &&
        (isLetter(m_text[m_pos]) || isDecimalDigit(m_text[m_pos]) || m_text[m_pos] == u'_'))
        ++m_pos;
    if (m_pos - start > kMaxIdentifier)
        return fail(ErrorCode::IdentifierTooLong, start);
    Token t = make(TokenKind::Name, start);
    t.kind = keywordKind(m_text.substr(start, m_pos - start));
    // Of the reserved words that start with r, only rem has three letters, so this test needs no
    // text comparison; a new one of that form would be taken as a comment.
    if (t.kind == TokenKind::Reserved && asciiLower(m_text[start]) == u'r' && t.length == 3) {
        // Rem starts a comment, like the apostrophe.
        t.kind = TokenKind::End;
        t.length = 0;
        m_pos = n;
    }
    return t;
}

// Expects each quote in inner to be doubled, as next guarantees for a String token. It copies the
// first of a pair and skips the second, so a""b becomes a"b; a lone quote would lose the character
// after it.
std::u16string unquote(std::u16string_view inner)
{
    std::u16string out;
    out.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        out.push_back(inner[i]);
        if (inner[i] == u'"')
            ++i;
    }
    return out;
}

} // namespace script
