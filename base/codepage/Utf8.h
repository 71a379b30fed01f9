// UTF-8 and our UTF-16 texts: decoding whole or in chunks that may cut a character in two, and encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace codepage {

// Decodes chunk after chunk; an ill-formed sequence becomes one U+FFFD per maximal subpart.
class Utf8Decoder {
public:
    void decode(std::string_view bytes, std::u16string& out);
    // The end of the input: a sequence left unfinished becomes U+FFFD.
    void finish(std::u16string& out);
    // No sequence is left unfinished.
    bool idle() const { return m_needed == 0; }

private:
    void append(char32_t c, std::u16string& out);

    char32_t m_code = 0;
    int m_needed = 0;                       // continuation bytes still expected
    uint8_t m_lower = 0x80, m_upper = 0xBF; // range of the next continuation byte
};

std::u16string fromUtf8(std::string_view bytes);

// An unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);

} // namespace codepage
