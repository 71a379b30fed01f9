// Bytes that may outgrow memory: kept in memory up to a bound, past it in a temporary file.
#include "front/tools/SpillFile.h"

#include <algorithm>
#include <cerrno>

namespace cli {

namespace {

constexpr size_t kPiece = size_t(1) << 20;

} // namespace

SpillFile::SpillFile(size_t inMemory) : m_inMemory(inMemory) {}

int SpillFile::add(std::string_view bytes)
{
    if (m_error != 0)
        return m_error;
    m_held += bytes;
    if (m_held.size() <= (m_file ? kPiece : m_inMemory))
        return 0;
    return spill();
}

int SpillFile::spill()
{
    if (!m_file && !(m_file = common::TemporaryFile::create())) {
        m_error = errno;
        return m_error;
    }
    m_error = m_file->write(m_written, m_held.data(), m_held.size());
    m_written += m_held.size();
    // What was held is let go: memory stays at one piece however large the bytes grow.
    std::string().swap(m_held);
    m_held.reserve(kPiece);
    return m_error;
}

int SpillFile::replay(const std::function<bool(std::string_view)>& take) const
{
    if (m_file) {
        const std::unique_ptr<char[]> buffer(new char[kPiece]);
        for (size_t at = 0; at < m_written;) {
            const size_t piece = std::min(kPiece, m_written - at);
            if (const int failed = m_file->read(at, buffer.get(), piece))
                return failed;
            if (!take(std::string_view(buffer.get(), piece)))
                return 0;
            at += piece;
        }
    }
    if (!m_held.empty())
        (void)take(m_held);
    return 0;
}

} // namespace cli
