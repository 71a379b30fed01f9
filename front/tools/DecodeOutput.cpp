// tessolin-decode's standard output: decoded text in Windows-1252 or UTF-8, in large writes.
#include "front/tools/DecodeOutput.h"

#include "base/codepage/Utf8.h"
#include "base/codepage/Windows1252.h"
#include "front/tools/OrderedJobs.h"
#include "front/tools/WriteAll.h"

#include <bit>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cli {

namespace {

char toWindows1252(char16_t c) { return char(codepage::windows1252ByteOr(c, '?')); }

} // namespace

// Sixteen characters at a time where SSE2 is there: those that are their own byte (ASCII, and
// 0xA0 to 0xFF) narrowed together, only the others one by one.
void toWindows1252(std::u16string_view text, char* out)
{
    const size_t n = text.size();
    size_t i = 0;
#if defined(__SSE2__)
    // A unit is its own byte when below 0x80 or from 0xA0 to 0xFF: compared as distances taken
    // as unsigned, which SSE2 compares signed once the top bit is flipped.
    const auto own = [](__m128i u) {
        const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
        const __m128i ascii =
            _mm_cmplt_epi16(_mm_xor_si128(u, flip), _mm_set1_epi16(int16_t(0x8080)));
        const __m128i latin =
            _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(u, _mm_set1_epi16(0xA0)), flip),
                _mm_set1_epi16(int16_t(0x8060)));
        return _mm_or_si128(ascii, latin);
    };
    for (; i + 16 <= n; i += 16) {
        const auto* units = reinterpret_cast<const __m128i*>(text.data() + i);
        const __m128i low = _mm_loadu_si128(units), high = _mm_loadu_si128(units + 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
        auto others = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(own(low), own(high)))) & 0xFFFFu;
        for (; others != 0; others &= others - 1) {
            const size_t k = i + size_t(std::countr_zero(others));
            out[k] = toWindows1252(text[k]);
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = toWindows1252(text[i]);
}

DecodeOutput::DecodeOutput(int fd, bool utf8) : m_fd(fd), m_utf8(utf8)
{
    m_bytes.reserve(kChunk + kChunk / 4);
}

bool DecodeOutput::put(std::u16string_view text)
{
    if (m_utf8) {
        m_bytes += codepage::toUtf8(text);
    } else {
        const size_t old = m_bytes.size();
        m_bytes.resize(old + text.size());
        cli::toWindows1252(text, m_bytes.data() + old);
    }
    return m_bytes.size() < kChunk || flush();
}

bool DecodeOutput::putBytes(std::string_view bytes)
{
    m_bytes += bytes;
    return m_bytes.size() < kChunk || flush();
}

bool DecodeOutput::flush()
{
    if (m_fd == STDOUT_FILENO) {
        if (m_error == 0)
            m_error = standardStreams().out(m_bytes);
        m_bytes.clear();
        return m_error == 0;
    }
    if (m_error == 0)
        m_error = writeAll(m_fd, m_bytes);
    m_bytes.clear();
    return m_error == 0;
}

} // namespace cli
