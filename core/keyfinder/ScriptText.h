// Texts in a script other than Latin, for codes read as Unicode: a shift or an XOR that keeps the
// letters in their script's range, judged by the classes of its characters.
#pragma once

#include "core/keyfinder/KeySearch.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace keyfinder {

// Mean cost per character in nats, negated, when the distinct codes (each with its count) are a
// text mostly of one script other than Latin plus spaces, digits and punctuation; none otherwise.
// `longestWord` is the longest run of letters, which only scripts written without spaces allow
// to be long.
std::optional<double> scriptTextScore(
    std::span<const std::pair<int64_t, uint32_t>> distinct, size_t longestWord);

// The same for codes as they stand, in order.
std::optional<double> scriptTextScore(std::span<const int64_t> codes);

// The best identity, shift and XOR keys under which the codes read as such a text, best first;
// each candidate's text is UTF-8 and `unicode` is set.
std::vector<Candidate> searchScriptKeys(std::span<const Element> elements, size_t count);

} // namespace keyfinder
