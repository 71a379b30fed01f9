// Walks the encoded text element by element, cut at every occurrence of the separator.
#pragma once

#include <string_view>
#include <vector>

namespace decoder {

// Finds the separator from a position on, leftmost first. Long separators use a linear-time
// search so that a crafted separator cannot make the scan quadratic.
class SeparatorSearch {
public:
    explicit SeparatorSearch(std::u16string_view separator);

    size_t find(std::u16string_view text, size_t from) const
    {
        if (m_separator.size() == 1)
            return text.find(m_separator.front(), from);
        if (m_failure.empty())
            return text.find(m_separator, from);
        return findLinear(text, from);
    }

    size_t size() const { return m_separator.size(); }

private:
    size_t findLinear(std::u16string_view text, size_t from) const;

    std::u16string_view m_separator;
    std::vector<size_t> m_failure; // prefix function, only for long separators
};

class Splitter {
public:
    // `separator` must not be empty; both views must outlive the splitter.
    Splitter(std::u16string_view text, std::u16string_view separator) :
        m_text(text), m_search(separator), m_next(m_search.find(text, 0))
    {
        m_hasSeparator = m_next != std::u16string_view::npos;
    }

    bool hasSeparator() const { return m_hasSeparator; }

    // The next element; false once the last one (the text after the last separator) was given.
    bool next(std::u16string_view& element)
    {
        if (m_done)
            return false;
        if (m_next == std::u16string_view::npos) {
            element = m_text.substr(m_start);
            m_done = true;
            m_start = m_text.size();
            return true;
        }
        element = m_text.substr(m_start, m_next - m_start);
        m_start = m_next + m_search.size();
        m_next = m_search.find(m_text, m_start);
        return true;
    }

    // Code units of the text behind the elements given so far.
    size_t position() const { return m_start; }

private:
    std::u16string_view m_text;
    SeparatorSearch m_search;
    size_t m_start = 0;
    size_t m_next;
    bool m_hasSeparator = false;
    bool m_done = false;
};

} // namespace decoder
