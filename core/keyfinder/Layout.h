// How the codes are written: the separator between them and the notation of each element, as
// given or as proposed from the text itself.
#pragma once

#include "core/decoder/Decoding.h"
#include "core/keyfinder/KeySearch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keyfinder {

enum class Radix : uint8_t { Decimal, Hex, Octal };

struct Layout {
    std::u16string separator;
    Radix radix = Radix::Decimal;
    std::u16string prefix;  // written before the digits of each element ("0x"), or nothing
    int64_t firstIndex = 0; // the element number of the first code: 1 when the text starts with
                            // the separator, whose empty first piece Decode skips

    // The element's code in the engine's language: "%CHARCODE%", CLng("&H%CHARCODE%"), ...
    std::u16string code() const;

    friend bool operator==(const Layout&, const Layout&) = default;
};

// The layouts worth searching, simplest first. With `separator` empty the separator is taken
// from the text (the most frequent run between the numbers); otherwise only the notation is.
// Only the layouts that read the most codes are kept.
std::vector<Layout> proposeLayouts(
    std::u16string_view text, std::u16string_view separator, char16_t decimalSeparator);

// The elements that hold a code in this layout, each with its number among all elements, as
// Decode reads them with the layout's separator and code(); at most `limit`.
std::vector<Element> readElements(std::u16string_view text, const Layout& layout,
    char16_t decimalSeparator, size_t limit = SIZE_MAX);

// The same, the text given a piece at a time: only the elements of a piece are held.
class ElementReader {
public:
    ElementReader(const Layout& layout, char16_t decimalSeparator);
    ElementReader(const ElementReader&) = delete;
    ElementReader& operator=(const ElementReader&) = delete;

    // Appends the elements the text read so far completes to `out`.
    void feed(std::u16string_view piece, std::vector<Element>& out);
    // Ends the text; appends the rest.
    void finish(std::vector<Element>& out);

private:
    void take(std::vector<decoder::ElementCode>& codes, std::vector<Element>& out);

    Layout m_layout;
    std::u16string m_unwrapped;
    decoder::Decoding m_decoding;
};

// The separator as tessolin-decode's -s takes it: `\` as `\\`, line feed, carriage return and tab
// as `\n`, `\r`, `\t`.
std::u16string separatorOption(std::u16string_view separator);

} // namespace keyfinder
