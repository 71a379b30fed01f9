// Find the equation for an encoded text: what the window and tessolin-decode --find-key call.
#pragma once

#include "base/engine/ScriptEngine.h"
#include "core/decoder/CancelToken.h"
#include "core/keyfinder/KeySearch.h"
#include "core/keyfinder/Layout.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyfinder {

struct FindOptions {
    size_t count = 5;
    char16_t decimalSeparator = u'.';
    // Called now and then with work done and its total; false cancels.
    std::function<bool(size_t done, size_t total)> progress;
    // Read between the search's steps and by every decode that checks a candidate.
    const decoder::CancelToken* cancel = nullptr;
    // Decode codes as code points: texts in other scripts count, and codes above 255 are allowed.
    bool unicode = false;
    // Each candidate's text is that of every element, not only of those searched (a record
    // rather than a preview).
    bool wholeText = false;
};

struct FindResult {
    std::vector<Candidate> candidates; // best first, each decoded by the real decoder
    bool cancelled = false;
    std::optional<script::Error> engineError; // no engine could be had to check the candidates
    // What the search had, to say why nothing was found: the codes of the first layout, their
    // least and greatest.
    size_t codes = 0;
    int64_t lowest = 0;
    int64_t highest = 0;
};

// Elements read as Decode's direct mode reads them: only those that hold a number, each with
// its number among all elements. `separator` must not be empty.
std::vector<Element> readElements(
    std::u16string_view encoded, std::u16string_view separator, char16_t decimalSeparator);

// The search looks at the first this many elements that hold a number; every element of the
// input is still checked before a candidate is listed.
inline constexpr size_t kSearchedElements = 4096;
// Up to this many, all of them are read for a file's size and end, which tell more of its key.
inline constexpr size_t kWholeFileCodes = size_t(1) << 21;

// With `separator` empty the separator is proposed too, from the text; either way the notation
// of the codes (decimal, hex, octal, with or without a prefix) is.
FindResult findEquations(std::u16string_view encoded, std::u16string_view separator,
    const script::EngineFactory& engines, const FindOptions& options = {});

// The first `length` characters of a candidate's text in UTF-8 (its codes are Windows-1252),
// with `\` as `\\`, tab, line feed and carriage return as `\t`, `\n`, `\r`, so that a
// preview stays on one line.
std::string previewOf(std::string_view text, size_t length = 60);

// What the preview column shows: the kind of file, or the start of the text as above.
std::string previewOf(const Candidate& candidate);

// "-2.154" for a score: three decimals, a point whatever the locale.
std::string formatScore(double score);

} // namespace keyfinder
