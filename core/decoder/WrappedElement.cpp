// An element of a list wrapped over several lines: what of it evaluation inserts into the
// equation, and when it counts as empty.
#include "core/decoder/WrappedElement.h"

#include <algorithm>

namespace decoder {

bool isBlankElement(std::u16string_view element)
{
    return std::all_of(element.begin(), element.end(), isBlankOrLineBreak);
}

std::u16string_view withoutOuterLineBreaks(std::u16string_view element, std::u16string& scratch)
{
    const size_t n = element.size();
    size_t lead = 0;
    while (lead < n && isBlankOrLineBreak(element[lead]))
        ++lead;
    if (lead == n)
        return {};
    size_t trail = n;
    while (isBlankOrLineBreak(element[trail - 1]))
        --trail;
    const auto breaks = [&](size_t from, size_t to) {
        return std::any_of(element.begin() + from, element.begin() + to, isLineBreak);
    };
    const bool trailingBreak = breaks(trail, n);
    if (!trailingBreak && !breaks(0, lead))
        return element;

    // `_` and a line break after it, blanks between, continue the expression on the next line.
    size_t keepFrom = n;
    size_t keepTo = n;
    if (trailingBreak && element[trail - 1] == u'_') {
        keepFrom = trail;
        while (!isLineBreak(element[keepFrom]))
            ++keepFrom;
        keepTo = keepFrom + 1;
        if (element[keepFrom] == u'\r' && keepTo < n && element[keepTo] == u'\n')
            ++keepTo;
    }
    scratch.clear();
    for (size_t i = 0; i < lead; ++i) {
        if (!isLineBreak(element[i]))
            scratch.push_back(element[i]);
    }
    scratch.append(element.substr(lead, trail - lead));
    for (size_t i = trail; i < n; ++i) {
        if (!isLineBreak(element[i]) || (i >= keepFrom && i < keepTo))
            scratch.push_back(element[i]);
    }
    return scratch;
}

} // namespace decoder
