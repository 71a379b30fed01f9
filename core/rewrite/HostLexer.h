// The strings of the file around the expressions, found by a small lexer per kind of file (its
// strings, comments and here-strings), and how a text is escaped to stand inside each of them.
#pragma once

#include "core/rewrite/Rewrite.h"

#include <cstddef>
#include <cstdint>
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

// The strings of `text` in order, none inside another. `host` must not be Unknown.
std::vector<HostString> findHostStrings(std::string_view text, Host host);

// `text` escaped to stand inside `string`; nullopt when that string cannot hold it.
std::optional<std::string> escapeFor(const HostString& string, std::string_view text);

} // namespace rewrite
