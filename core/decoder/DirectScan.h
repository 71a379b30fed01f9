// Direct mode's inner loops: short plain elements in bulk, by AVX2 where the processor has it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace decoder {

// Which bulk scan direct mode runs: the widest the processor has (picked at run time: AVX2, and
// for an equation's table AVX-512 where there is AVX-512BW), AVX2 alone, or the one every
// processor has; the others are checked against it.
enum class ScanPath : uint8_t { Widest, Avx2, Portable };

// A separator the wide scan takes: one or two ASCII characters, neither a digit; of two, the first
// is no space and the second not the first.
struct WideSeparator {
    char first = 0;
    char second = 0;
    size_t length = 0;
    // Codes are Unicode scalar values (CodeRange::Unicode), each of four digits its own unit;
    // otherwise codes 0 to 255 of the code page.
    bool unicode = false;
    // An equation's table is looked up in registers (AVX-512BW), through a TabledWindow.
    bool registers = false;
};

// Null when the processor lacks AVX2, the path is the portable one or the separator is not of
// that shape.
std::optional<WideSeparator> wideSeparator(
    std::u16string_view separator, ScanPath path = ScanPath::Widest);

// The longest element the wide scan takes: a space and four digits.
inline constexpr size_t kWideElement = 5;

// Decodes, from `pos` on (just after a separator, whose characters the text holds), the elements of
// an optional space and one to four ASCII digits, appending their characters (for codes 0 to 255
// only, unless Unicode) to `out`, and stops before the first element of any other shape, near the end of the text, or after
// `maxElements`. Bytes are UTF-8: the elements it takes are ASCII.
// Returns the position after the separator of the last element taken, counting them in `elements`.
size_t scanWide(std::u16string_view text, size_t pos, const WideSeparator& separator,
    std::u16string& out, size_t maxElements, size_t& elements);
size_t scanWide(std::string_view bytes, size_t pos, const WideSeparator& separator,
    std::u16string& out, size_t maxElements, size_t& elements);

// The portable scan, SSE2 where there is SSE2: decodes, from `pos` on, the elements of optional
// spaces and one to four ASCII digits that a one-character separator follows, appending their
// characters to `out`, and stops before the first element of any other shape (which the caller
// decodes the ordinary way), near the end of the text, or after `maxElements`.
// Returns the position after the last element taken and counts the elements in `elements`.
size_t scanDirect(std::u16string_view text, size_t pos, char16_t separator, std::u16string& out,
    size_t maxElements, size_t& elements);

// Every value of one to four digits indexes the table of scanTabled.
inline constexpr size_t kTabledDigits = 4;
inline constexpr size_t kTabledCodes = 10000;

// The same for elements of one to four ASCII digits alone, each appending `characters[value]` (0
// there: the scan stops before that element).
size_t scanTabled(std::u16string_view text, size_t pos, char16_t separator,
    const uint32_t* characters, std::u16string& out, size_t maxElements, size_t& elements);

// The characters of codes 0 to 127 in an equation's table, as 16-bit units that a scan holds in
// registers: most texts' codes are there. A code without one holds kNone, and so does a code whose
// character is U+FFFF, which such a scan leaves to the table.
class TabledWindow {
public:
    static constexpr size_t kCodes = 128;
    static constexpr char16_t kNone = 0xFFFF;

    TabledWindow() { m_characters.fill(kNone); }
    void set(size_t code, char16_t character)
    {
        if (code < kCodes)
            m_characters[code] = character;
    }
    const char16_t* characters() const { return m_characters.data(); }

private:
    alignas(64) std::array<char16_t, kCodes> m_characters;
};

// The characters of an equation's elements by value: the decoder's table, and its first codes as
// a window.
struct TabledCodes {
    const uint32_t* characters = nullptr;
    const TabledWindow* window = nullptr;
};

// scanWide for an equation's elements of one to four digits alone, each appending
// `characters[value]` (0 there: the scan stops before that element), as scanTabled does.
size_t scanTabledWide(std::u16string_view text, size_t pos, const WideSeparator& separator,
    const TabledCodes& codes, std::u16string& out, size_t maxElements, size_t& elements);
size_t scanTabledWide(std::string_view bytes, size_t pos, const WideSeparator& separator,
    const TabledCodes& codes, std::u16string& out, size_t maxElements, size_t& elements);

} // namespace decoder
