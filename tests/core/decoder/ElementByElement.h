// The plain direct-mode decode, one element at a time: what the bulk scan must always agree with.
#pragma once

#include "core/decoder/Decoder.h"
#include "core/decoder/Splitter.h"

#include <string>
#include <string_view>

namespace decoder::testing {

inline std::u16string elementByElement(
    std::u16string_view text, std::u16string_view separator, char16_t decimal = u'.')
{
    const Decoder decoder(u"", nullptr, decimal);
    Splitter splitter(text, separator);
    std::u16string out;
    std::u16string_view element;
    while (splitter.next(element)) {
        const auto outcome = decoder.handleDirect(element);
        if (outcome.status == ElementStatus::Appended)
            out.push_back(outcome.character);
    }
    return out;
}

} // namespace decoder::testing
