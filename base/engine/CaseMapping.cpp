// Letter case for UCase, LCase and the text comparisons: Unicode simple case mapping.
#include "base/engine/CaseMapping.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace script {
namespace {

template <class Map>
void mapCodePoints(std::u16string& out, std::u16string_view text, Map map)
{
    const int32_t length = int32_t(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(text.data(), i, length, c);
        const UChar32 mapped = map(c);
        // A mapping that would change the length in code units is not taken (none does in
        // current Unicode, but positions must stay valid whatever the ICU version).
        if (U16_LENGTH(mapped) != i - start || U_IS_SURROGATE(c)) {
            out.append(text.substr(size_t(start), size_t(i - start)));
        } else if (U16_LENGTH(mapped) == 1) {
            out.push_back(char16_t(mapped));
        } else {
            out.push_back(char16_t(U16_LEAD(mapped)));
            out.push_back(char16_t(U16_TRAIL(mapped)));
        }
    }
}

} // namespace

void appendInCase(std::u16string& out, std::u16string_view text, LetterCase to)
{
    switch (to) {
    case LetterCase::Upper: mapCodePoints(out, text, [](UChar32 c) { return u_toupper(c); }); break;
    case LetterCase::Lower: mapCodePoints(out, text, [](UChar32 c) { return u_tolower(c); }); break;
    case LetterCase::Folded:
        mapCodePoints(out, text, [](UChar32 c) { return u_foldCase(c, U_FOLD_CASE_DEFAULT); });
        break;
    }
}

std::u16string asciiLowered(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = asciiLower(c);
    return out;
}

bool equalsAsciiNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

} // namespace script
