// The working equation: the equation with every letter in its upper-case form.
#pragma once

#include <string>
#include <string_view>

namespace decoder {

// Simple (one to one) case mapping per code point; an unpaired surrogate is kept as it is.
std::u16string upperCase(std::u16string_view text);

} // namespace decoder
