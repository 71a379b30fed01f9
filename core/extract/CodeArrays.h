// Finds the character-code arrays in script or log text: calls, chains of calls, literals, bare lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace extract {

struct CodeArray {
    size_t begin = 0; // where it lies in the text, in code units
    size_t end = 0;
    std::vector<int64_t> codes; // worked out, not checked against any range
};

// Every array, in text order. Nothing in the text is run: a code is an integer literal (decimal,
// 0x or &H hex) or constant arithmetic over such literals with + - * and parentheses only.
std::vector<CodeArray> findCodeArrays(std::u16string_view text);

// The codes as decimal numbers joined by `separator`, ready for Decode.
std::u16string joinCodes(const std::vector<int64_t>& codes, std::u16string_view separator);

} // namespace extract
