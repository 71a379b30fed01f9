// Walks the encoded text element by element, cut at every occurrence of the separator.
#include "core/decoder/Splitter.h"

namespace decoder {

namespace {
// Searches for separators of at least 32 code units with a prefix table built once in the
// constructor. For shorter ones the table stays empty, which tells find to use the library search.
constexpr size_t kLinearSearchFrom = 32;
}

SeparatorSearch::SeparatorSearch(std::u16string_view separator) : m_separator(separator)
{
    if (separator.size() < kLinearSearchFrom)
        return;
    m_failure.assign(separator.size(), 0);
    size_t k = 0;
    for (size_t i = 1; i < separator.size(); ++i) {
        while (k > 0 && separator[i] != separator[k])
            k = m_failure[k - 1];
        if (separator[i] == separator[k])
            ++k;
        m_failure[i] = k;
    }
}

size_t SeparatorSearch::findLinear(std::u16string_view text, size_t from) const
{
    const size_t m = m_separator.size();
    size_t k = 0;
    for (size_t i = from; i < text.size(); ++i) {
        // On a mismatch only k falls back, never i, so the text is read in one pass; for aab the
        // table is 0, 1, 0.
        while (k > 0 && text[i] != m_separator[k])
            k = m_failure[k - 1];
        if (text[i] == m_separator[k])
            ++k;
        if (k == m)
            return i + 1 - m;
    }
    return std::u16string_view::npos;
}

} // namespace decoder
