// Rewrites a whole script with every constant character-code expression turned into the string
// literal it stands for, in the script's own language; everything else is kept byte for byte.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rewrite {

// The languages whose expressions are replaced.
enum class Language : uint8_t { JavaScript, VBScript, PowerShell, Sql, Python, Php };

// The kind of file around the expressions: which strings and comments it has. The first six are
// the languages above, in their order.
enum class Host : uint8_t {
    JavaScript,
    VBScript,
    PowerShell,
    Sql,
    Python,
    Php,
    Html,
    CSharp,
    Shell,
    Batch,
    Unknown, // found from the patterns in the text
};

// One replaced expression, in the input as it was given (its bytes, its encoding).
struct Replacement {
    size_t line = 0;      // from 1
    size_t column = 0;    // from 1, in characters
    size_t offset = 0;    // in bytes from the start of the input, byte-order mark included
    size_t length = 0;    // in bytes
    std::string original; // the expression as written, in UTF-8
    std::string literal;  // what stands there now, in UTF-8
    Language language = Language::JavaScript;
};

struct Rewritten {
    std::string text;          // the whole input rewritten, in its own encoding and byte-order mark
    size_t count = 0;          // how many expressions were replaced
    bool cancelled = false;    // stopped through Watch::cancel: text is the input, count 0
    Host host = Host::Unknown; // the kind of file it was read as: the one given, else the one
                               // found from the text
    char quote = '"';          // the quote JavaScript's and Python's literals took
    std::vector<Replacement> replaced; // each of them in text order, when asked to describe them
};

// What another thread sees of a long rewrite, and how it stops one.
struct Watch {
    const std::atomic<bool>* cancel = nullptr; // read every few milliseconds
    std::atomic<double>* part = nullptr;       // the part done, from 0 to 1
};

// `bytes` is a whole file: UTF-8 or Windows-1252, or UTF-16 LE or BE with a byte-order mark.
// Nothing in it is run. Without `describe` only the count is kept of the replaced expressions,
// which spares memory on inputs that hold millions of them. `quote` is the one JavaScript's and
// Python's literals take, or 0 to choose it from the text; the literals a rewrite writes change
// the counts it is chosen from, so a second rewrite of its output is given the first's host and
// quote to read it as the first did.
Rewritten rewriteScript(std::string_view bytes, Host host = Host::Unknown, bool describe = true,
    Watch watch = {}, char quote = 0);

// From the file name's extension (.js .vbs .vba .bas .ps1 .psm1 .sql .py .php .html .htm .cs .sh
// .bat .cmd, in any letter case); Unknown for any other.
Host hostFromFileName(std::string_view name);

// The names --language takes (javascript, vbscript, powershell, sql, python, php, and the host
// kinds html, csharp, shell, batch), with a few short forms (js, vb, vba, ps, py).
std::optional<Host> hostFromName(std::string_view name);

std::string_view languageName(Language language);

} // namespace rewrite
