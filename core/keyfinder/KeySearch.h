// The key search: every family's candidate keys for a list of codes, ranked by the language model.
#pragma once

#include "core/keyfinder/Equation.h"
#include "core/keyfinder/LanguageModel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keyfinder {

// One element that holds a number: its number among all elements (empty ones included) and code.
struct Element {
    int64_t index = 0;
    int64_t code = 0;
};

struct Candidate {
    Equation equation;
    std::string text; // the decoded codes: every one printable, or the bytes of a known file kind
    // Mean natural-log probability per character, less what a key with many choices is charged.
    double score = 0;
    std::u16string separator; // what the equation decodes with, when the finder proposed it
    // The kind of file the decoded bytes are ("a ZIP archive (3 entries)"); empty for a text.
    std::string kind;
    bool unicode = false; // the text is UTF-8: its codes were judged as code points
};

// Below this score a text does not read as prose or code: random codes land far below it,
// real text of a dozen characters or more above it.
inline constexpr double kReadableScore = -5.5;

struct SearchOptions {
    size_t count = 5;
    // Called between the steps of the search with the steps done and their total; false cancels.
    std::function<bool(size_t done, size_t total)> progress;
    // Checks a candidate before it is listed (the tools run it through the real decoder); false
    // drops it and the next one with another text takes its place.
    std::function<bool(const Equation& equation, std::string_view text)> verify;
    const LanguageModel* model = nullptr; // the built-in model when null
    // Every element of the input, when the search is given only the first ones, read when a
    // file's size and end are wanted for its key; none when there are too many. Their numbers
    // may count from another start.
    std::function<std::span<const Element>()> whole;
};

struct SearchResult {
    std::vector<Candidate> candidates; // best first, each with a different text
    bool cancelled = false;
};

// The repeating-key family needs this many characters per key byte.
inline constexpr size_t kCharactersPerKeyByte = 8;
inline constexpr size_t kMaxKeyLength = 16;

SearchResult searchKeys(std::span<const Element> elements, const SearchOptions& options = {});

} // namespace keyfinder
