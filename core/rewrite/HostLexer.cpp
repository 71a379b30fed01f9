// The strings of the file around the expressions, and escaping a text for each of them.
#include "core/rewrite/HostLexer.h"

#include "core/rewrite/Bytes.h"

#include <algorithm>

namespace rewrite {
namespace {

bool isWordByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
        u >= 0x80;
}

bool startsWith(std::string_view text, size_t i, std::string_view prefix, bool anyCase = false)
{
    if (text.size() - i < prefix.size())
        return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (anyCase ? lower(text[i + k]) != prefix[k] : text[i + k] != prefix[k])
            return false;
    return true;
}

enum class Close : uint8_t {
    Backslash, // a backslash escapes the next character
    Doubled,   // a doubled quote stands for one
    Both,      // PowerShell "...": a backtick escapes, a doubled quote stands for one
    Plain,     // nothing escapes
};

// One kind of string: how it opens and closes, and how a text is escaped inside it.
struct StringRule {
    std::string_view open;
    std::string_view close;
    Close closing;
    Escape escape;
    bool lineBound = false; // ends at a line break if not closed before it
};

struct CommentRule {
    std::string_view open;
    std::string_view close;  // empty: to the end of the line
    bool afterSpace = false; // only at a line start or after a blank, as # in a shell
    bool word = false;       // matched in any letter case as a whole word, as Rem
};

struct Syntax {
    std::vector<StringRule> strings; // longest opener first
    std::vector<CommentRule> comments;
    bool regexLiterals = false;  // JavaScript's /.../
    bool prefixedQuotes = false; // Python's r'...' and b'...'
};

Syntax syntaxOf(Host host)
{
    using C = Close;
    using E = Escape;
    switch (host) {
    case Host::JavaScript:
    case Host::Html:
        return {{{"'", "'", C::Backslash, E::Backslash, true},
                    {"\"", "\"", C::Backslash, E::Backslash, true},
                    {"`", "`", C::Backslash, E::BackslashTemplate}},
            {{"//", ""}, {"/*", "*/"}}, true, false};
    case Host::VBScript:
        return {
            {{"\"", "\"", C::Doubled, E::Doubled, true}}, {{"'", ""}, {"rem", "", false, true}}};
    case Host::PowerShell:
        return {{{"@'", "'@", C::Plain, E::Verbatim}, {"@\"", "\"@", C::Plain, E::Backtick},
                    {"'", "'", C::Doubled, E::Doubled}, {"\"", "\"", C::Both, E::Backtick}},
            {{"<#", "#>"}, {"#", "", true}}};
    case Host::Sql:
        return {{{"'", "'", C::Doubled, E::Doubled}, {"\"", "\"", C::Doubled, E::Impossible}},
            {{"--", ""}, {"/*", "*/"}}};
    case Host::Python:
        return {{{"'''", "'''", C::Backslash, E::Backslash},
                    {"\"\"\"", "\"\"\"", C::Backslash, E::Backslash},
                    {"'", "'", C::Backslash, E::Backslash, true},
                    {"\"", "\"", C::Backslash, E::Backslash, true}},
            {{"#", ""}}, false, true};
    case Host::Php:
        return {{{"'", "'", C::Backslash, E::Backslash}, {"\"", "\"", C::Backslash, E::PhpDouble}},
            {{"//", ""}, {"#", ""}, {"/*", "*/"}}};
    case Host::CSharp:
        return {{{"@\"", "\"", C::Doubled, E::Doubled},
                    {"$\"", "\"", C::Backslash, E::CSharpInterpolated, true},
                    {"\"", "\"", C::Backslash, E::Backslash, true},
                    {"'", "'", C::Backslash, E::Impossible, true}},
            {{"//", ""}, {"/*", "*/"}}};
    case Host::Shell:
        return {{{"$'", "'", C::Backslash, E::Backslash}, {"'", "'", C::Plain, E::NoSingleQuote},
                    {"\"", "\"", C::Backslash, E::ShellDouble}},
            {{"#", "", true}}};
    case Host::Batch:
        return {{{"\"", "\"", C::Plain, E::NoQuote, true}}, {{"rem", "", false, true}, {"::", ""}}};
    case Host::Unknown: break;
    }
    return {};
}

class Lexer {
public:
    Lexer(std::string_view text, Host host) : m_text(text), m_host(host), m_syntax(syntaxOf(host))
    {
        for (const CommentRule& rule : m_syntax.comments) {
            m_opens[static_cast<unsigned char>(rule.open[0])] = true;
            if (rule.word)
                m_opens[static_cast<unsigned char>(rule.open[0] - 32)] = true; // REM
        }
        for (const StringRule& rule : m_syntax.strings)
            m_opens[static_cast<unsigned char>(rule.open[0])] = true;
        m_opens['/'] = m_opens['/'] || m_syntax.regexLiterals;
    }

    void advance(size_t until)
    {
        if (m_host == Host::Html)
            html(until);
        else
            code(m_text.size(), until);
    }

    // What ends before `from` is not kept.
    void advance(size_t until, size_t from)
    {
        m_from = from;
        drop(from);
        advance(until);
    }

    void drop(size_t at)
    {
        while (!m_strings.empty() && m_strings.front().end < at)
            m_strings.pop_front();
        while (!m_comments.empty() && m_comments.front().end <= at)
            m_comments.pop_front();
    }

    std::deque<HostString> m_strings;
    std::deque<HostComment> m_comments;

private:
    void keep(const HostString& string)
    {
        if (string.end >= m_from)
            m_strings.push_back(string);
    }
    void keep(const HostComment& comment)
    {
        if (comment.end > m_from)
            m_comments.push_back(comment);
    }

    // Code from m_pos to `end`, until `until`; strings and comments inside it.
    void code(size_t end, size_t until)
    {
        size_t i = m_pos;
        while (i < end && i < until) {
            while (i < end && !m_opens[static_cast<unsigned char>(m_text[i])])
                ++i;
            if (i == end)
                break;
            const size_t next = token(i, end);
            i = next > i ? next : i + 1;
        }
        m_pos = i;
    }

    // At i: past a comment or a string, or i itself when neither starts there.
    size_t token(size_t i, size_t end)
    {
        const char c = m_text[i];
        for (const CommentRule& rule : m_syntax.comments) {
            if (!startsWith(m_text, i, rule.open, rule.word))
                continue;
            if (rule.afterSpace && i > 0 && m_text[i - 1] != ' ' && m_text[i - 1] != '\t' &&
                m_text[i - 1] != '\n' && m_text[i - 1] != '\r')
                continue;
            if (rule.word &&
                ((i > 0 && isWordByte(m_text[i - 1])) ||
                    (i + rule.open.size() < end && isWordByte(m_text[i + rule.open.size()]))))
                continue;
            if (rule.close.empty()) {
                const size_t past = lineEnd(i, end);
                keep(HostComment{i, past, {}});
                return past;
            }
            const size_t close = m_text.substr(0, end).find(rule.close, i + rule.open.size());
            const size_t past = close == std::string_view::npos ? end : close + rule.close.size();
            keep(HostComment{i, past, rule.close});
            return past;
        }
        for (const StringRule& rule : m_syntax.strings)
            if (startsWith(m_text, i, rule.open))
                return string(i, end, rule);
        if (m_syntax.regexLiterals && c == '/' && regexMayStart(i))
            return regex(i, end);
        return i;
    }

    size_t lineEnd(size_t i, size_t end) const
    {
        while (i < end && m_text[i] != '\n' && m_text[i] != '\r')
            ++i;
        return i;
    }

    size_t string(size_t i, size_t end, const StringRule& rule)
    {
        Escape escape = rule.escape;
        if (m_syntax.prefixedQuotes && i > 0 &&
            (lower(m_text[i - 1]) == 'r' ||
                (i > 1 && lower(m_text[i - 2]) == 'r' && isWordByte(m_text[i - 1]))))
            escape = Escape::Raw; // a raw string keeps the backslash of an escape
        const size_t begin = i + rule.open.size();
        size_t j = begin;
        while (j < end) {
            const char c = m_text[j];
            if ((rule.closing == Close::Backslash && c == '\\') ||
                (rule.closing == Close::Both && c == '`')) {
                j += 2;
                continue;
            }
            if (startsWith(m_text, j, rule.close)) {
                if ((rule.closing == Close::Doubled || rule.closing == Close::Both) &&
                    startsWith(m_text, j + rule.close.size(), rule.close)) {
                    j += 2 * rule.close.size();
                    continue;
                }
                keep(HostString{begin, j, escape, rule.close.back()});
                return j + rule.close.size();
            }
            if (rule.lineBound && (c == '\n' || c == '\r'))
                break;
            ++j;
        }
        // Not closed: nothing is written into it, or a quote written there would close it.
        j = std::min(j, end);
        keep(HostString{begin, j, Escape::Impossible, rule.close.back()});
        return j;
    }

    // A slash opens a regular expression where an operand is expected.
    bool regexMayStart(size_t i) const
    {
        if (i + 1 < m_text.size() && (m_text[i + 1] == '/' || m_text[i + 1] == '*'))
            return false;
        size_t p = i;
        while (p > 0 && (m_text[p - 1] == ' ' || m_text[p - 1] == '\t'))
            --p;
        if (p == 0)
            return true;
        const char c = m_text[p - 1];
        return std::string_view("(,=:[!&|?{};+-*%<>~^\n\r").find(c) != std::string_view::npos;
    }

    // A regular expression holds no code. One left open runs to the line's end: a literal
    // written after its slash could close it.
    size_t regex(size_t i, size_t end)
    {
        bool inClass = false;
        size_t j = i + 1;
        for (; j < end; ++j) {
            const char c = m_text[j];
            if (c == '\n' || c == '\r')
                break;
            if (c == '\\') {
                ++j;
            } else if (c == '[') {
                inClass = true;
            } else if (c == ']') {
                inClass = false;
            } else if (c == '/' && !inClass) {
                keep(HostString{i + 1, j, Escape::Impossible, '/'});
                return j + 1;
            }
        }
        j = std::min(j, end);
        keep(HostString{i + 1, j, Escape::Impossible, '/'});
        return j;
    }

    // Tags with their attributes, the scripts inside <script>, comments. The text between them is
    // no code, and a literal there could start a tag of its own.
    void html(size_t until)
    {
        const size_t end = m_text.size();
        while (m_pos < end && m_pos < until) {
            if (m_scriptEnd) {
                code(*m_scriptEnd, until);
                if (m_pos >= *m_scriptEnd) {
                    m_pos = *m_scriptEnd;
                    m_scriptEnd.reset();
                }
                continue;
            }
            const size_t i = m_pos;
            if (startsWith(m_text, i, "<!--")) {
                const size_t close = m_text.find("-->", i + 4);
                const size_t past = close == std::string_view::npos ? end : close + 3;
                keep(HostComment{i, past, "-->"});
                m_pos = past;
                continue;
            }
            if (!tagAt(i)) {
                size_t next = i + 1;
                while (next < end && !tagAt(next) && !startsWith(m_text, next, "<!--"))
                    ++next;
                keep(HostString{i, next, Escape::Impossible, '<'});
                m_pos = next;
                continue;
            }
            const bool script = startsWith(m_text, i, "<script", true);
            m_pos = tag(i + 1, end);
            if (!script)
                continue;
            size_t close = m_pos;
            while (close < end && !startsWith(m_text, close, "</script", true))
                ++close;
            m_scriptEnd = close;
        }
    }

    bool tagAt(size_t i) const
    {
        return m_text[i] == '<' && i + 1 < m_text.size() &&
            (isWordByte(m_text[i + 1]) || m_text[i + 1] == '/');
    }

    // Inside a tag from `i`: its quoted attribute values; past its `>`. The rest of the tag holds
    // no literal, whose quotes would start attribute values of their own.
    size_t tag(size_t i, size_t end)
    {
        size_t rest = i;
        const auto restOfTag = [&](size_t to) {
            if (to > rest)
                keep(HostString{rest, to, Escape::Impossible, '>'});
        };
        while (i < end && m_text[i] != '>') {
            const char c = m_text[i];
            if (c == '"' || c == '\'') {
                restOfTag(i);
                const size_t close = m_text.find(c, i + 1);
                if (close == std::string_view::npos) {
                    keep(HostString{i + 1, end, Escape::Impossible, c});
                    return end;
                }
                keep(HostString{i + 1, close, Escape::HtmlAttribute, c});
                i = close + 1;
                rest = i;
                continue;
            }
            ++i;
        }
        restOfTag(i);
        return i < end ? i + 1 : end;
    }

    std::string_view m_text;
    Host m_host;
    Syntax m_syntax;
    bool m_opens[256] = {};            // the first bytes of the comments and strings
    size_t m_from = 0;                 // what ends before it is let go
    size_t m_pos = 0;                  // lexed up to here
    std::optional<size_t> m_scriptEnd; // inside a <script> that ends there
};

} // namespace

struct HostLexer::Impl {
    Impl(std::string_view text, Host host) : lexer(text, host) {}
    Lexer lexer;
};

HostLexer::HostLexer(std::string_view text, Host host) : m_impl(std::make_unique<Impl>(text, host))
{
}

HostLexer::~HostLexer() = default;

void HostLexer::advance(size_t until, size_t from) { m_impl->lexer.advance(until, from); }
const std::deque<HostString>& HostLexer::strings() const { return m_impl->lexer.m_strings; }
const std::deque<HostComment>& HostLexer::comments() const { return m_impl->lexer.m_comments; }

HostText lexHost(std::string_view text, Host host)
{
    Lexer lexer(text, host);
    lexer.advance(text.size());
    return HostText{{lexer.m_strings.begin(), lexer.m_strings.end()},
        {lexer.m_comments.begin(), lexer.m_comments.end()}};
}

std::vector<HostString> findHostStrings(std::string_view text, Host host)
{
    return lexHost(text, host).strings;
}

std::optional<std::string> escapeFor(const HostString& string, std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (string.escape) {
        case Escape::Backslash:
            if (c == '\\' || c == string.quote)
                out += '\\';
            break;
        case Escape::BackslashTemplate:
            if (c == '\\' || c == '`' || c == '$')
                out += '\\';
            break;
        case Escape::CSharpInterpolated:
            if (c == '\\' || c == '"')
                out += '\\';
            else if (c == '{' || c == '}')
                out += c;
            break;
        case Escape::PhpDouble:
            if (c == '\\' || c == '"' || c == '$')
                out += '\\';
            break;
        case Escape::ShellDouble:
            if (c == '\\' || c == '"' || c == '$' || c == '`')
                out += '\\';
            break;
        case Escape::Doubled:
            if (c == string.quote)
                out += c;
            break;
        case Escape::Backtick:
            if (c == '"' || c == '$' || c == '`')
                out += '`';
            break;
        case Escape::Verbatim:
            if (c == '\n' || c == '\r')
                return std::nullopt;
            break;
        case Escape::HtmlAttribute:
            if (c == '&') {
                out += "&amp;";
                continue;
            }
            if (c == '"') {
                out += "&quot;";
                continue;
            }
            if (c == '\'') {
                out += "&#39;";
                continue;
            }
            break;
        case Escape::NoSingleQuote:
            if (c == '\'')
                return std::nullopt;
            break;
        case Escape::NoQuote:
            if (c == '\'' || c == '"')
                return std::nullopt;
            break;
        case Escape::Raw:
            if (c == '\\' || c == string.quote)
                return std::nullopt;
            break;
        case Escape::Impossible: return std::nullopt;
        }
        out += c;
    }
    return out;
}

} // namespace rewrite
