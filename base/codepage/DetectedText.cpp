// A file's bytes as text, its encoding found as a user expects.
#include "base/codepage/DetectedText.h"

#include "base/codepage/Surrogates.h"
#include "base/codepage/Windows1252.h"

#include <cstring>
#include <optional>

namespace codepage {

namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF); nullopt at the first
// ill-formed byte. Runs of ASCII go eight bytes at a time.
std::optional<size_t> strictUtf8(std::string_view bytes, char16_t* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    char16_t* o = out;
    while (p < end) {
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                for (int i = 0; i < 8; ++i)
                    o[i] = char16_t(p[i]);
                p += 8;
                o += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            *o++ = lead;
            ++p;
            continue;
        }
        int needed;
        char32_t code;
        unsigned char lower = 0x80, upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            code = lead & 0x0F;
            if (lead == 0xE0)
                lower = 0xA0;
            else if (lead == 0xED)
                upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            code = lead & 0x07;
            if (lead == 0xF0)
                lower = 0x90;
            else if (lead == 0xF4)
                upper = 0x8F;
        } else {
            return std::nullopt;
        }
        if (end - p <= needed)
            return std::nullopt;
        for (int i = 1; i <= needed; ++i) {
            const unsigned char c = p[i];
            if (c < lower || c > upper)
                return std::nullopt;
            lower = 0x80;
            upper = 0xBF;
            code = (code << 6) | (c & 0x3F);
        }
        p += needed + 1;
        if (code >= 0x10000) {
            *o++ = highSurrogateOf(code);
            *o++ = lowSurrogateOf(code);
        } else {
            *o++ = char16_t(code);
        }
    }
    return size_t(o - out);
}

size_t utf16(std::string_view bytes, bool bigEndian, char16_t* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const char16_t first = p[2 * i];
        const char16_t second = p[2 * i + 1];
        out[i] = bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
    return n;
}

size_t windows1252(std::string_view bytes, char16_t* out)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = windows1252ToUnicode(uint8_t(bytes[i]));
    return bytes.size();
}

} // namespace

DetectedText decodeDetected(std::string_view bytes, char16_t* out)
{
    const bool even = bytes.size() % 2 == 0;
    if (even && bytes.starts_with("\xFF\xFE"))
        return {utf16(bytes.substr(2), false, out), TextEncoding::Utf16LE};
    if (even && bytes.starts_with("\xFE\xFF"))
        return {utf16(bytes.substr(2), true, out), TextEncoding::Utf16BE};
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        if (const std::optional<size_t> n = strictUtf8(bytes.substr(3), out))
            return {*n, TextEncoding::Utf8WithMark};
    } else if (const std::optional<size_t> n = strictUtf8(bytes, out)) {
        return {*n, TextEncoding::Utf8};
    }
    return {windows1252(bytes, out), TextEncoding::Windows1252};
}

} // namespace codepage
