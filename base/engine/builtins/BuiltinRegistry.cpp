// One sorted index over every family's table of built-ins.
#include "base/engine/builtins/BuiltinRegistry.h"

#include <algorithm>
#include <string>
#include <vector>

namespace script {

namespace {

constexpr size_t kMaxName = 32;

struct Entry {
    std::u16string key; // lower case
    const Builtin* builtin;
};

void lowerInto(std::u16string_view s, char16_t* out)
{
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = (s[i] >= u'A' && s[i] <= u'Z') ? char16_t(s[i] + 32) : s[i];
}

std::vector<Entry> buildIndex()
{
    std::vector<Entry> index;
    for (auto family : {conversionBuiltins(), mathBuiltins(), stringBuiltins(),
             inspectionBuiltins(), dateBuiltins(), formatBuiltins(), engineBuiltins()}) {
        for (const Builtin& b : family) {
            std::u16string key(b.name.size(), u'\0');
            lowerInto(b.name, key.data());
            index.push_back({std::move(key), &b});
        }
    }
    std::stable_sort(
        index.begin(), index.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // A name listed twice keeps its first family's entry.
    index.erase(std::unique(index.begin(), index.end(),
                    [](const Entry& a, const Entry& b) { return a.key == b.key; }),
        index.end());
    return index;
}

} // namespace

const Builtin* findBuiltin(std::u16string_view name)
{
    if (name.empty() || name.size() > kMaxName)
        return nullptr;
    static const std::vector<Entry> index = buildIndex();
    char16_t buf[kMaxName];
    lowerInto(name, buf);
    std::u16string_view key(buf, name.size());
    auto it = std::lower_bound(index.begin(), index.end(), key,
        [](const Entry& e, std::u16string_view k) { return std::u16string_view(e.key) < k; });
    if (it == index.end() || it->key != key)
        return nullptr;
    return it->builtin;
}

} // namespace script
