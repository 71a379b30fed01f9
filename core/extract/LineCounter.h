// The line an array starts on, counted once through the text as the arrays come in text order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace extract {

class LineCounter {
public:
    explicit LineCounter(std::u16string_view text) : m_text(text) {}

    // From 1; `offset` must not go back from the last one asked for.
    size_t lineAt(size_t offset)
    {
        offset = std::min(offset, m_text.size());
        m_line += size_t(std::count(m_text.begin() + std::ptrdiff_t(m_counted),
            m_text.begin() + std::ptrdiff_t(offset), u'\n'));
        m_counted = offset;
        return m_line;
    }

private:
    std::u16string_view m_text;
    size_t m_counted = 0;
    size_t m_line = 1;
};

} // namespace extract
