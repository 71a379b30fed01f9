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

    HostText run()
    {
        if (m_host == Host::Html)
            html();
        else
            code(0, m_text.size());
        return std::move(m_found);
    }

private:
    // Code from `i` to `end`; strings and comments inside it.
    void code(size_t i, size_t end)
    {
        while (i < end) {
            while (i < end && !m_opens[static_cast<unsigned char>(m_text[i])])
                ++i;
            if (i == end)
                return;
            const size_t next = token(i, end);
            i = next > i ? next : i + 1;
        }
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
                m_found.comments.push_back(HostComment{i, past, {}});
                return past;
            }
            const size_t close = m_text.substr(0, end).find(rule.close, i + rule.open.size());
            const size_t past = close == std::string_view::npos ? end : close + rule.close.size();
            m_found.comments.push_back(HostComment{i, past, rule.close});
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
                m_found.strings.push_back(HostString{begin, j, escape, rule.close.back()});
                return j + rule.close.size();
            }
            if (rule.lineBound && (c == '\n' || c == '\r'))
                break;
            ++j;
        }
        // Not closed: nothing is written into it, or a quote written there would close it.
        j = std::min(j, end);
        m_found.strings.push_back(HostString{begin, j, Escape::Impossible, rule.close.back()});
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

    size_t regex(size_t i, size_t end) const
    {
        bool inClass = false;
        for (size_t j = i + 1; j < end; ++j) {
            const char c = m_text[j];
            if (c == '\n' || c == '\r')
                return i + 1; // no regular expression after all
            if (c == '\\')
                ++j;
            else if (c == '[')
                inClass = true;
            else if (c == ']')
                inClass = false;
            else if (c == '/' && !inClass)
                return j + 1;
        }
        return i + 1;
    }

    // Tags with their attributes, the scripts inside <script>, comments; text between is code.
    void html()
    {
        size_t i = 0;
        const size_t end = m_text.size();
        while (i < end) {
            if (startsWith(m_text, i, "<!--")) {
                const size_t close = m_text.find("-->", i + 4);
                const size_t past = close == std::string_view::npos ? end : close + 3;
                m_found.comments.push_back(HostComment{i, past, "-->"});
                i = past;
                continue;
            }
            if (m_text[i] != '<' || i + 1 >= end ||
                !(isWordByte(m_text[i + 1]) || m_text[i + 1] == '/')) {
                ++i;
                continue;
            }
            const bool script = startsWith(m_text, i, "<script", true);
            i = tag(i + 1, end);
            if (!script)
                continue;
            size_t close = i;
            while (close < end && !startsWith(m_text, close, "</script", true))
                ++close;
            code(i, close);
            i = close;
        }
    }

    // Inside a tag from `i`: its quoted attribute values; past its `>`.
    size_t tag(size_t i, size_t end)
    {
        while (i < end && m_text[i] != '>') {
            const char c = m_text[i];
            if (c == '"' || c == '\'') {
                const size_t close = m_text.find(c, i + 1);
                if (close == std::string_view::npos)
                    return end;
                m_found.strings.push_back(HostString{i + 1, close, Escape::HtmlAttribute, c});
                i = close + 1;
                continue;
            }
            ++i;
        }
        return i < end ? i + 1 : end;
    }

    std::string_view m_text;
    Host m_host;
    Syntax m_syntax;
    bool m_opens[256] = {}; // the first bytes of the comments and strings
    HostText m_found;
};

} // namespace

HostText lexHost(std::string_view text, Host host) { return Lexer(text, host).run(); }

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
