// The strings of the file around the expressions, found by a small lexer per kind of file (its
// strings, comments and here-strings), and how a text is escaped to stand inside each of them.
#pragma once

#include "core/rewrite/Rewrite.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rewrite {

// How a text must be written to stand inside one string of the host.
enum class Escape : uint8_t {
    Backslash,          // \ before \ and the quote: JS, Python, C#, PHP '...'
    BackslashTemplate,  // JS `...`: also before $
    CSharpInterpolated, // C# $"...": also braces doubled
    PhpDouble,          // \ before \ " $
    ShellDouble,        // \ before \ " $ `
    Doubled,            // the quote doubled: VB, SQL, PowerShell '...', C# @"..."
    Backtick,           // PowerShell "..." and @"..."@: ` before " $ `
    Verbatim,           // PowerShell @'...'@: anything but a line break
    HtmlAttribute,      // &amp; &quot; &#39;
    NoSingleQuote,      // bash '...': nothing escapes, so no ' can stand in it
    NoQuote,            // a batch file's "...": no quote at all
    Raw,                // Python r'...': no backslash, no quote
    Impossible,         // a C# character, an SQL "identifier"
};

struct HostString {
    size_t begin = 0; // the first character inside the quotes
    size_t end = 0;   // the closing quote
    Escape escape = Escape::Backslash;
    char quote = '"';
};

// A comment of the host: a literal written into it must not hold its closer, and an expression
// that runs past its end (the line break of a line comment) stays as it is, since its literal
// would take the comment further.
struct HostComment {
    size_t begin = 0;       // its opener
    size_t end = 0;         // past its closer, or at the line break that ends it
    std::string_view close; // empty for a line comment
};

struct HostText {
    std::vector<HostString> strings; // in order, none inside another
    std::vector<HostComment> comments;
};

// The strings and comments of a text, found only as far as they are asked for and let go of
// behind, so that a text of millions of them costs little. `host` must not be Unknown.
class HostLexer {
public:
    HostLexer(std::string_view text, Host host);
    ~HostLexer();
    HostLexer(const HostLexer&) = delete;
    HostLexer& operator=(const HostLexer&) = delete;

    // Every string and comment that starts before `until` is known after this, but for the
    // strings that end before `from` and the comments that end at or before it, which are let
    // go; `from` never goes back.
    void advance(size_t until, size_t from);
    const std::deque<HostString>& strings() const;
    const std::deque<HostComment>& comments() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The strings and comments of a whole text.
HostText lexHost(std::string_view text, Host host);

// Its strings alone.
std::vector<HostString> findHostStrings(std::string_view text, Host host);

// `text` escaped to stand inside `string`; nullopt when that string cannot hold it.
std::optional<std::string> escapeFor(const HostString& string, std::string_view text);

} // namespace rewrite
