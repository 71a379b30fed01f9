// A sorted table of names looked up without regard to ASCII letter case.
#pragma once

#include "base/engine/CaseMapping.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace script {

template <class T>
class NameIndex {
public:
    void add(std::u16string_view name, T item)
    {
        assert(name.size() <= kLongestName);
        m_entries.push_back({asciiLowered(name), m_entries.size(), std::move(item)});
        m_longest = std::max(m_longest, name.size());
        if (!name.empty() && name[0] < 128)
            m_firstLetters[asciiLower(name[0])] = true;
    }

    // Call once after the last add; a name added twice keeps its first item.
    void seal()
    {
        // By name, then in the order added; a plain sort, which asks for no temporary buffer.
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.key != b.key ? a.key < b.key : a.order < b.order;
        });
        m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                            [](const Entry& a, const Entry& b) { return a.key == b.key; }),
            m_entries.end());
    }

    const T* find(std::u16string_view name) const
    {
        if (name.empty() || name.size() > m_longest || name[0] >= 128 ||
            !m_firstLetters[asciiLower(name[0])])
            return nullptr;
        char16_t buf[kLongestName];
        for (size_t i = 0; i < name.size(); ++i)
            buf[i] = asciiLower(name[i]);
        const std::u16string_view key(buf, name.size());
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
            [](const Entry& e, std::u16string_view k) { return std::u16string_view(e.key) < k; });
        if (it == m_entries.end() || it->key != key)
            return nullptr;
        return &it->item;
    }

private:
    static constexpr size_t kLongestName = 32;
    struct Entry {
        std::u16string key; // lower case
        size_t order;
        T item;
    };
    std::vector<Entry> m_entries;
    size_t m_longest = 0;
    std::array<bool, 128> m_firstLetters{}; // lower case: most names that are none end here
};

} // namespace script
