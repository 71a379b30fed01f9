// tessolin-decode's standard output: decoded text in Windows-1252 or UTF-8, in large writes.
#include "front/tools/DecodeOutput.h"

#include "base/codepage/Utf8.h"
#include "base/codepage/Windows1252.h"
#include "front/tools/OrderedJobs.h"
#include "front/tools/WriteAll.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cli {

namespace {

char toWindows1252(char16_t c) { return char(codepage::windows1252ByteOr(c, '?')); }

} // namespace

// ASCII, by far the most common, is narrowed sixteen characters at a time where SSE2 is there.
void toWindows1252(std::u16string_view text, char* out)
{
    const size_t n = text.size();
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const auto* units = reinterpret_cast<const __m128i*>(text.data() + i);
        // Saturation keeps every unit from 0x80 on at 0x80 or above, which the mask then sees.
        const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(units), _mm_loadu_si128(units + 1));
        if (_mm_movemask_epi8(bytes) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
            continue;
        }
        for (size_t k = i; k < i + 16; ++k)
            out[k] = toWindows1252(text[k]);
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
