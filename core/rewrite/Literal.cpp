// A text written as a string literal of one language, with that language's escapes.
#include "core/rewrite/Literal.h"

namespace rewrite {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void hexEscape(std::string& out, unsigned char c)
{
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

bool allPrintable(std::string_view text)
{
    for (const char c : text)
        if (!isPrintable(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// JavaScript's and Python's escapes, and PHP's in "...", which also escapes `$`.
std::string backslashLiteral(std::string_view text, char quote, bool escapeDollar = false)
{
    std::string out(1, quote);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == static_cast<unsigned char>(quote) || (escapeDollar && c == '$')) {
            out += '\\';
            out += ch;
        } else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (isPrintable(c))
            out += ch;
        else
            hexEscape(out, c);
    }
    return out + quote;
}

std::string phpLiteral(std::string_view text)
{
    if (allPrintable(text)) {
        std::string out = "'";
        for (const char c : text) {
            if (c == '\\' || c == '\'')
                out += '\\';
            out += c;
        }
        return out + "'";
    }
    return backslashLiteral(text, '"', true);
}

std::string powerShellLiteral(std::string_view text)
{
    if (allPrintable(text)) {
        std::string out = "'";
        for (const char c : text) {
            if (c == '\'')
                out += '\'';
            out += c;
        }
        return out + "'";
    }
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '`': out += "``"; break;
        case '"': out += "`\""; break;
        case '$': out += "`$"; break;
        case '\n': out += "`n"; break;
        case '\r': out += "`r"; break;
        case '\t': out += "`t"; break;
        case '\0': out += "`0"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// VBScript and SQL: no escapes but the doubled quote.
std::string doubledLiteral(std::string_view text, char quote)
{
    std::string out(1, quote);
    for (const char c : text) {
        if (c == quote)
            out += c;
        out += c;
    }
    return out + quote;
}

} // namespace

bool literalHolds(Language language, unsigned char c)
{
    switch (language) {
    case Language::JavaScript:
    case Language::Python:
    case Language::Php: return true;
    case Language::VBScript:
    case Language::Sql: return isPrintable(c);
    case Language::PowerShell:
        return isPrintable(c) || c == 0 || c == '\t' || c == '\n' || c == '\r';
    }
    return false;
}

std::optional<std::string> writeLiteral(Language language, std::string_view text, char quote)
{
    for (const char c : text)
        if (!literalHolds(language, static_cast<unsigned char>(c)))
            return std::nullopt;
    switch (language) {
    case Language::JavaScript:
    case Language::Python: return backslashLiteral(text, quote);
    case Language::Php: return phpLiteral(text);
    case Language::PowerShell: return powerShellLiteral(text);
    case Language::VBScript: return doubledLiteral(text, '"');
    case Language::Sql: return doubledLiteral(text, '\'');
    }
    return std::nullopt;
}

} // namespace rewrite
