// What stands just before and just after a chain of calls, and how tightly it binds compared
// with the chain's joiner.
#include "core/rewrite/Neighbours.h"

#include "core/rewrite/Bytes.h"

#include <span>

namespace rewrite {
namespace {

struct Operator {
    std::string_view text; // lower case
    int level;             // higher binds more tightly
};

// Binary operators and the prefix words that bind like them, per language. An operator a table
// lacks counts as binding tightly, so that nothing is merged next to it.
constexpr Operator kJavaScript[] = {{"**", 15}, {"*", 13}, {"/", 13}, {"%", 13}, {"+", 12},
    {"-", 12}, {"<<", 11}, {">>", 11}, {">>>", 11}, {"<", 10}, {">", 10}, {"<=", 10}, {">=", 10},
    {"instanceof", 10}, {"in", 10}, {"==", 9}, {"!=", 9}, {"===", 9}, {"!==", 9}, {"&", 8},
    {"^", 7}, {"|", 6}, {"&&", 5}, {"||", 4}, {"??", 4}, {"?", 3}, {":", 3}, {",", 1},
    {"typeof", 16}, {"void", 16}, {"delete", 16}, {"await", 16}, {"new", 17}, {"!", 16}, {"~", 16}};
constexpr Operator kPython[] = {{"**", 16}, {"*", 14}, {"/", 14}, {"//", 14}, {"%", 14}, {"@", 14},
    {"+", 13}, {"-", 13}, {"<<", 12}, {">>", 12}, {"&", 11}, {"^", 10}, {"|", 9}, {"<", 8},
    {">", 8}, {"<=", 8}, {">=", 8}, {"==", 8}, {"!=", 8}, {"in", 8}, {"is", 8}, {"not", 7},
    {"and", 6}, {"or", 5}, {"if", 4}, {"else", 4}, {"lambda", 3}, {":", 2}, {",", 1}, {"~", 15},
    {"await", 17}};
constexpr Operator kPhp[] = {{"**", 20}, {"~", 19}, {"@", 19}, {"instanceof", 18}, {"!", 17},
    {"*", 16}, {"/", 16}, {"%", 16}, {"+", 15}, {"-", 15}, {"<<", 14}, {">>", 14}, {".", 13},
    {"<", 12}, {"<=", 12}, {">", 12}, {">=", 12}, {"==", 11}, {"!=", 11}, {"===", 11}, {"!==", 11},
    {"<>", 11}, {"<=>", 11}, {"&", 10}, {"^", 9}, {"|", 8}, {"&&", 7}, {"||", 6}, {"??", 5},
    {"?", 4}, {":", 4}, {"and", 2}, {"xor", 1}, {"or", 0}, {",", 0}, {"print", 2}, {"new", 21},
    {"clone", 21}};
constexpr Operator kVBScript[] = {{"^", 14}, {"*", 12}, {"/", 12}, {"\\", 11}, {"mod", 10},
    {"+", 9}, {"-", 9}, {"&", 8}, {"=", 7}, {"<>", 7}, {"<", 7}, {">", 7}, {"<=", 7}, {">=", 7},
    {"is", 7}, {"like", 7}, {"not", 6}, {"and", 5}, {"or", 4}, {"xor", 3}, {"eqv", 2}, {"imp", 1},
    {",", 0}, {":", 0}, {"new", 15}};
constexpr Operator kPowerShell[] = {{",", 18}, {"!", 17}, {"-not", 17}, {"-bnot", 17}, {"..", 16},
    {"-f", 15}, {"*", 13}, {"/", 13}, {"%", 13}, {"+", 12}, {"-", 12}, {"-band", 11}, {"-bor", 11},
    {"-bxor", 11}, {"-shl", 11}, {"-shr", 11}, {"-eq", 10}, {"-ne", 10}, {"-gt", 10}, {"-ge", 10},
    {"-lt", 10}, {"-le", 10}, {"-like", 10}, {"-notlike", 10}, {"-match", 10}, {"-notmatch", 10},
    {"-replace", 10}, {"-contains", 10}, {"-notcontains", 10}, {"-in", 10}, {"-notin", 10},
    {"-split", 10}, {"-join", 10}, {"-is", 10}, {"-isnot", 10}, {"-as", 10}, {"-and", 9},
    {"-or", 9}, {"-xor", 9}, {"|", 5}, {"=", 1}, {"+=", 1}, {"-=", 1}};
constexpr Operator kSql[] = {{"*", 8}, {"/", 8}, {"%", 8}, {"+", 7}, {"-", 7}, {"&", 7}, {"|", 7},
    {"^", 7}, {"||", 6}, {"=", 5}, {"<", 5}, {">", 5}, {"<=", 5}, {">=", 5}, {"<>", 5}, {"!=", 5},
    {"like", 5}, {"in", 5}, {"is", 5}, {"between", 5}, {"not", 4}, {"and", 3}, {"or", 2}, {",", 0}};

// Member access and the like bind more tightly than any joiner; an arrow less than all.
constexpr Operator kEveryLanguage[] = {{"->", 30}, {"::", 30}, {"?.", 30}, {"=>", 0}};

std::span<const Operator> operatorsOf(Language language)
{
    switch (language) {
    case Language::JavaScript: return kJavaScript;
    case Language::VBScript: return kVBScript;
    case Language::PowerShell: return kPowerShell;
    case Language::Sql: return kSql;
    case Language::Python: return kPython;
    case Language::Php: return kPhp;
    }
    return {};
}

std::optional<int> levelOf(Language language, std::string_view op)
{
    for (const Operator& o : kEveryLanguage)
        if (o.text == op)
            return o.level;
    for (const Operator& o : operatorsOf(language))
        if (sameWord(op, o.text))
            return o.level;
    return std::nullopt;
}

bool isOperatorByte(char c)
{
    return std::string_view("+-*/%<>=!&|^~?.:@\\").find(c) != std::string_view::npos;
}
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// Where an operand can end: the operator after it is binary.
bool endsOperand(char c)
{
    return isNameByte(c) || c == ')' || c == ']' || c == '}' || c == '"' || c == '\'' || c == '`';
}

// A line break a statement goes on across: VB's ` _` and Python's `\` at the end of a line.
bool continuesBefore(std::string_view text, size_t lineBreak, Language language)
{
    size_t p = lineBreak;
    if (language == Language::Python)
        return p > 0 && text[p - 1] == '\\';
    if (language != Language::VBScript || p == 0)
        return false;
    while (p > 0 && isBlank(text[p - 1]))
        --p;
    return p > 1 && text[p - 1] == '_' && isBlank(text[p - 2]);
}

// Whether a bare line break ends the statement in `language`.
bool breakEnds(Language language)
{
    return language == Language::VBScript || language == Language::Python ||
        language == Language::PowerShell;
}

bool startsComment(std::string_view text, size_t i, Language language)
{
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (language) {
    case Language::VBScript: return c == '\'';
    case Language::Python:
    case Language::PowerShell: return c == '#';
    case Language::Sql: return (c == '-' && next == '-') || (c == '/' && next == '*');
    case Language::Php: return c == '#' || (c == '/' && (next == '/' || next == '*'));
    case Language::JavaScript: return c == '/' && (next == '/' || next == '*');
    }
    return false;
}

Bind compare(int level, int joinerLevel, bool isJoiner, bool before)
{
    if (level > joinerLevel)
        return Bind::Tighter;
    if (level < joinerLevel)
        return Bind::Looser;
    if (!before)
        return Bind::Looser; // left-associative: the chain is worked out first
    return isJoiner ? Bind::Joiner : Bind::Same;
}

int joinerLevel(Language language, std::string_view joiner)
{
    return levelOf(language, joiner).value_or(0);
}

// SQL dialects disagree on how + and || bind against each other: next to each other, neither
// is merged.
bool sqlConflict(Language language, std::string_view op, std::string_view joiner)
{
    return language == Language::Sql && joiner == "+" && op == "||";
}

} // namespace

bool onlyConcatenates(Language language, std::string_view joiner)
{
    switch (language) {
    case Language::VBScript: return joiner == "&";
    case Language::Php: return joiner == ".";
    case Language::Sql: return joiner == "||";
    case Language::JavaScript:
    case Language::Python: return joiner == "+";
    case Language::PowerShell: return false;
    }
    return false;
}

Bind bindBefore(
    std::string_view text, size_t floor, size_t at, Language language, std::string_view joiner)
{
    const int level = joinerLevel(language, joiner);
    size_t p = at;
    for (;;) {
        while (p > floor && isBlank(text[p - 1]))
            --p;
        if (p > floor && isBreak(text[p - 1])) {
            size_t lineBreak = p - 1;
            if (lineBreak > floor && text[lineBreak] == '\n' && text[lineBreak - 1] == '\r')
                --lineBreak;
            if (continuesBefore(text, lineBreak, language)) {
                p = language == Language::Python ? lineBreak - 1 : text.rfind('_', lineBreak);
                continue;
            }
            if (breakEnds(language))
                return Bind::Looser;
            p = lineBreak;
            continue;
        }
        break;
    }
    if (p <= floor)
        return Bind::Looser;
    const char c = text[p - 1];
    if (isNameByte(c)) {
        size_t start = p - 1;
        while (start > floor && isNameByte(text[start - 1]))
            --start;
        const std::string_view word = text.substr(start, p - start);
        if (isDigit(word.front()))
            return Bind::Tighter;
        if (language == Language::PowerShell && start > floor && text[start - 1] == '-') {
            const std::optional<int> op = levelOf(language, text.substr(start - 1, p - start + 1));
            return op ? compare(*op, level, false, true) : Bind::Tighter;
        }
        const std::optional<int> op = levelOf(language, word);
        return op ? compare(*op, level, false, true) : Bind::Looser;
    }
    if (c == '(' || c == '[' || c == '{' || c == '}' || c == ';')
        return Bind::Looser;
    if (c == ',') {
        const std::optional<int> op = levelOf(language, ",");
        return compare(op.value_or(0), level, false, true);
    }
    if (!isOperatorByte(c))
        return Bind::Tighter;
    size_t start = p - 1;
    while (start > floor && p - start < 4 && isOperatorByte(text[start - 1]))
        --start;
    const std::string_view run = text.substr(start, p - start);
    for (size_t k = run.size(); k > 0; --k) {
        const std::string_view op = run.substr(run.size() - k);
        const std::optional<int> found = levelOf(language, op);
        if (!found)
            continue;
        if (op == "+" || op == "-") {
            size_t q = start + run.size() - k;
            while (q > floor && isBlank(text[q - 1]))
                --q;
            if (k < run.size() || q == floor || !endsOperand(text[q - 1]))
                return Bind::Tighter; // a sign
        }
        if (sqlConflict(language, op, joiner))
            return Bind::Tighter;
        return compare(*found, level, op == joiner, true);
    }
    if (run.back() == '=' || run.back() == '?' || run.back() == ':')
        return Bind::Looser; // an assignment, a condition
    return Bind::Tighter;
}

Bind bindAfter(
    std::string_view text, size_t at, size_t ceiling, Language language, std::string_view joiner)
{
    const int level = joinerLevel(language, joiner);
    size_t q = at;
    for (;;) {
        while (q < ceiling && isBlank(text[q]))
            ++q;
        if (q < ceiling && language == Language::VBScript && text[q] == '_' && q + 1 < ceiling &&
            (isBreak(text[q + 1]) || isBlank(text[q + 1]))) {
            size_t r = q + 1;
            while (r < ceiling && isBlank(text[r]))
                ++r;
            if (r < ceiling && isBreak(text[r])) {
                q = r + 1 + (text[r] == '\r' && r + 1 < ceiling && text[r + 1] == '\n');
                continue;
            }
        }
        if (q + 1 < ceiling && language == Language::Python && text[q] == '\\' &&
            isBreak(text[q + 1])) {
            q += 2;
            continue;
        }
        if (q < ceiling && isBreak(text[q])) {
            if (breakEnds(language))
                return Bind::Looser;
            ++q;
            continue;
        }
        break;
    }
    if (q >= ceiling)
        return Bind::Looser;
    const char c = text[q];
    if (isNameByte(c)) {
        if (isDigit(c))
            return Bind::Tighter;
        size_t end = q;
        while (end < ceiling && isNameByte(text[end]))
            ++end;
        const std::optional<int> op = levelOf(language, text.substr(q, end - q));
        return op ? compare(*op, level, false, false) : Bind::Looser;
    }
    if (language == Language::PowerShell && c == '-' && q + 1 < ceiling &&
        isNameByte(text[q + 1])) {
        size_t end = q + 1;
        while (end < ceiling && isNameByte(text[end]))
            ++end;
        const std::optional<int> op = levelOf(language, text.substr(q, end - q));
        return op ? compare(*op, level, false, false) : Bind::Tighter;
    }
    // Another operand (a string, or a cast that may become one) joins nothing: a call and its
    // literal after the chain read the same.
    if (c == '\'' || c == '"' || c == '`' || sameWord(text.substr(q, 6), "[char]") ||
        sameWord(text.substr(q, 8), "[char[]]"))
        return Bind::Looser;
    if (c == ')' || c == ']' || c == '}' || c == ';' || startsComment(text, q, language))
        return Bind::Looser;
    if (c == ',') {
        const std::optional<int> op = levelOf(language, ",");
        return compare(op.value_or(0), level, false, false);
    }
    if (!isOperatorByte(c))
        return Bind::Tighter;
    size_t end = q;
    while (end < ceiling && end - q < 4 && isOperatorByte(text[end]))
        ++end;
    const std::string_view run = text.substr(q, end - q);
    for (size_t k = run.size(); k > 0; --k) {
        const std::string_view op = run.substr(0, k);
        if (const std::optional<int> found = levelOf(language, op)) {
            if (sqlConflict(language, op, joiner))
                return Bind::Tighter;
            return compare(*found, level, op == joiner, false);
        }
    }
    if (run == "=" || run.back() == '=')
        return Bind::Looser; // an assignment or a comparison the table lacks
    return Bind::Tighter;
}

} // namespace rewrite
