// UTF-8 and our UTF-16 texts.
#include "base/codepage/Utf8.h"

#include "base/codepage/Surrogates.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codepage {

namespace {

// Widens the run of ASCII bytes that starts at `from`, sixteen at a time where SSE2 is there;
// returns where the run ends.
size_t appendAscii(std::string_view bytes, size_t from, std::u16string& out)
{
    const char* s = bytes.data();
    const size_t n = bytes.size();
    size_t end = from;
#if defined(__SSE2__)
    for (; end + 16 <= n; end += 16) {
        const int high =
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + end)));
        if (high != 0) {
            end += size_t(__builtin_ctz(unsigned(high)));
            break;
        }
    }
#endif
    while (end < n && uint8_t(s[end]) < 0x80)
        ++end;
    const size_t old = out.size();
    out.resize(old + (end - from));
    char16_t* p = out.data() + old;
    size_t k = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= end; k += 16, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; k < end; ++k)
        *p++ = char16_t(uint8_t(s[k]));
    return end;
}

} // namespace

void Utf8Decoder::append(char32_t c, std::u16string& out)
{
    if (c < 0x10000) {
        out.push_back(char16_t(c));
    } else {
        out.push_back(highSurrogateOf(c));
        out.push_back(lowSurrogateOf(c));
    }
}

void Utf8Decoder::decode(std::string_view bytes, std::u16string& out)
{
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        if (m_needed == 0 && uint8_t(bytes[i]) < 0x80) {
            i = appendAscii(bytes, i, out) - 1;
            continue;
        }
        const uint8_t b = uint8_t(bytes[i]);
        if (m_needed > 0) {
            if (b >= m_lower && b <= m_upper) {
                m_code = (m_code << 6) | (b & 0x3F);
                m_lower = 0x80;
                m_upper = 0xBF;
                if (--m_needed == 0)
                    append(m_code, out);
                continue;
            }
            // The byte does not continue the sequence: the sequence so far is one bad character,
            // and the byte starts afresh.
            out.push_back(u'\uFFFD');
            m_needed = 0;
            m_lower = 0x80;
            m_upper = 0xBF;
        }
        if (b < 0x80) {
            out.push_back(char16_t(b));
        } else if (b >= 0xC2 && b <= 0xDF) {
            m_code = b & 0x1F;
            m_needed = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_code = b & 0x0F;
            m_needed = 2;
            if (b == 0xE0)
                m_lower = 0xA0;
            else if (b == 0xED)
                m_upper = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_code = b & 0x07;
            m_needed = 3;
            if (b == 0xF0)
                m_lower = 0x90;
            else if (b == 0xF4)
                m_upper = 0x8F;
        } else {
            out.push_back(u'\uFFFD');
        }
    }
}

void Utf8Decoder::finish(std::u16string& out)
{
    if (m_needed > 0)
        out.push_back(u'\uFFFD');
    m_needed = 0;
    m_lower = 0x80;
    m_upper = 0xBF;
}

std::u16string fromUtf8(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    Utf8Decoder decoder;
    decoder.decode(bytes, out);
    decoder.finish(out);
    return out;
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (isPairAt(text, i)) {
            cp = fromPair(text[i], text[i + 1]);
            ++i;
        } else if (isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace codepage
