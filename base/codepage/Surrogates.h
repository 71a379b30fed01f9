// UTF-16 surrogates: what a high, a low and a pair are, and the character a pair stands for.
#pragma once

#include <cstddef>
#include <string_view>

namespace codepage {

constexpr bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
constexpr bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }
constexpr bool isSurrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

// Whether text[i] and text[i + 1] are a high and a low surrogate, one character past U+FFFF.
constexpr bool isPairAt(std::u16string_view text, size_t i)
{
    return i + 1 < text.size() && isHighSurrogate(text[i]) && isLowSurrogate(text[i + 1]);
}

constexpr char32_t fromPair(char16_t high, char16_t low)
{
    return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}

// The two halves of a character from U+10000 to U+10FFFF.
constexpr char16_t highSurrogateOf(char32_t c) { return char16_t(0xD800 + ((c - 0x10000) >> 10)); }
constexpr char16_t lowSurrogateOf(char32_t c) { return char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)); }

} // namespace codepage
