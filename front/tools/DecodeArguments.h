// tessolin-decode's command line: the options table, and the arguments it parses into.
#pragma once

#include "front/tools/ToolExit.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cli {

inline constexpr const char kDecodeProgram[] = "tessolin-decode";

// The exit statuses, as the help text tells them.
enum DecodeStatus {
    kDecodeDone = 0,
    kDecodeFailure = 1,
    kDecodeUsage = 2,
    kDecodeMissingToken = 3,
    kDecodeNoEngine = 4,
};

struct DecodeArguments {
    std::u16string separator; // escapes resolved; never empty unless extracting
    std::u16string equation;
    std::vector<std::string> inputs; // as given; empty means standard input
    std::optional<std::string> append;
    bool utf8 = false;
    bool report = false;
    bool findKey = false;      // list equations instead of decoding
    size_t candidates = 5;     // how many, with findKey
    bool extract = false;      // find the code arrays in script text; no separator then
    bool unicode = false;      // codes are Unicode scalar values, written as UTF-8
    bool recursive = false;    // folders among the inputs stand for the files under them
    bool followLinks = false;  // with recursive, links inside folders are followed
    size_t jobs = 0;           // inputs worked on at once; 0: one per core
    bool withFilename = false; // the input's name and a tab before each record on standard output
    bool json = false;         // one JSON object per line on standard output instead of records
    bool textOnly = false;     // with extract, inputs that look binary are skipped
    bool rewrite = false;      // each input back whole, its code expressions turned into literals
    bool inPlace = false;      // with rewrite: written back to each FILE
    std::string language;      // with rewrite: the kind of file, instead of its extension
};

// `args` without the program's name. A ToolExit for --help, --version and every usage error.
std::variant<DecodeArguments, ToolExit> parseDecodeArguments(const std::vector<std::string>& args);

std::string decodeHelp();

// The separator's escapes \n, \r, \t and \\ resolved; nullopt for any other backslash.
std::optional<std::u16string> unescapeSeparator(std::u16string_view text);

} // namespace cli
