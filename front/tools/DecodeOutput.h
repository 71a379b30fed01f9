// tessolin-decode's standard output: decoded text in Windows-1252 or UTF-8, in large writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// One byte per character; every decoded character has its byte, so nothing becomes '?' here.
void toWindows1252(std::u16string_view text, char* out);

class DecodeOutput {
public:
    static constexpr size_t kChunk = size_t(1) << 18;

    // Standard output goes through standardStreams(), so that -j keeps the inputs' order.
    DecodeOutput(int fd, bool utf8);

    // False once a write failed; the error is in error().
    bool put(std::u16string_view text);
    // Bytes as they are: file names, JSON lines.
    bool putBytes(std::string_view bytes);
    bool flush();

    int error() const { return m_error; }

private:
    int m_fd;
    bool m_utf8;
    int m_error = 0;
    std::string m_bytes;
};

} // namespace cli
