// Temporary files for what one long expression would otherwise hold in memory: the input it
// spans and its codes.
#include "core/extract/Spill.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace extract {

namespace {
constexpr size_t kPage = 4096;
} // namespace

ByteWindow::ByteWindow(size_t inMemory) : m_inMemory(inMemory) {}

ByteWindow::~ByteWindow()
{
    if (m_map)
        munmap(m_map, m_mapped);
}

std::string_view ByteWindow::view() const
{
    if (m_file)
        return std::string_view(m_map + m_start, m_end - m_start);
    return m_bytes;
}

void ByteWindow::append(std::string_view bytes)
{
    if (!m_file && m_bytes.size() + bytes.size() > m_inMemory && !toFile()) {
        m_bytes.append(bytes);
        return;
    }
    if (!m_file) {
        m_bytes.append(bytes);
        return;
    }
    if ((m_end + bytes.size() > m_mapped && !map(m_end + bytes.size())) ||
        m_file->write(m_end, bytes.data(), bytes.size()) != 0) {
        toMemory(); // a full disk: memory is what is left
        m_bytes.append(bytes);
        return;
    }
    m_end += bytes.size();
}

void ByteWindow::dropFront(size_t count)
{
    if (!m_file) {
        m_bytes.erase(0, count);
        return;
    }
    m_start += count;
    // The file gives back its room before the view, a page at a time.
    const size_t dropped = m_start / kPage * kPage;
    if (dropped > 0)
        fallocate(m_file->fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, off_t(dropped));
    if (size() < m_inMemory / 4)
        toMemory();
}

void ByteWindow::giveBack()
{
    if (m_file)
        madvise(m_map, std::min(m_mapped, (m_end + kPage - 1) / kPage * kPage), MADV_DONTNEED);
}

bool ByteWindow::toFile()
{
    m_file = common::TemporaryFile::create();
    if (!m_file || !map(std::max(m_bytes.size() * 4, size_t(1) << 30)) ||
        m_file->write(0, m_bytes.data(), m_bytes.size()) != 0) {
        if (m_map)
            munmap(m_map, m_mapped);
        m_map = nullptr;
        m_mapped = 0;
        m_file.reset();
        return false;
    }
    m_start = 0;
    m_end = m_bytes.size();
    std::string().swap(m_bytes);
    return true;
}

void ByteWindow::toMemory()
{
    std::string bytes(view());
    munmap(m_map, m_mapped);
    m_map = nullptr;
    m_mapped = 0;
    m_file.reset();
    m_start = m_end = 0;
    m_bytes = std::move(bytes);
}

// Maps the file at least `size` long: room for the file to grow into, as a mapping past its end
// costs nothing until it is read.
bool ByteWindow::map(size_t size)
{
    size_t want = std::max(m_mapped, size_t(1) << 30);
    while (want < size)
        want *= 2;
    void* map = mmap(nullptr, want, PROT_READ, MAP_SHARED, m_file->fd(), 0);
    if (map == MAP_FAILED)
        return false;
    if (m_map)
        munmap(m_map, m_mapped);
    m_map = static_cast<char*>(map);
    m_mapped = want;
    return true;
}

void CodeStore::truncate(size_t count)
{
    if (count >= m_spilled) {
        m_tail.resize(count - m_spilled);
        return;
    }
    // Rare: a list that turns out no array after its codes went to the file.
    m_tail.clear();
    m_spilled = count;
    if (ftruncate(m_file->fd(), off_t(count * m_width)) != 0) {
        // What lies past the end is never read, so a file that stays longer does no harm.
    }
}

void CodeStore::read(size_t first, size_t count, std::vector<int64_t>& out) const
{
    out.clear();
    const size_t end = std::min(size(), first + count);
    if (first >= end)
        return;
    out.resize(end - first);
    size_t at = first;
    if (at < m_spilled) {
        const size_t fromFile = std::min(end, m_spilled) - at;
        if (m_width == 8) {
            m_file->read(at * 8, out.data(), fromFile * 8);
        } else {
            std::vector<uint8_t> bytes(fromFile);
            m_file->read(at, bytes.data(), fromFile);
            std::copy(bytes.begin(), bytes.end(), out.begin());
        }
        at += fromFile;
    }
    std::copy(m_tail.begin() + ptrdiff_t(at - m_spilled),
        m_tail.begin() + ptrdiff_t(end - m_spilled), out.begin() + ptrdiff_t(at - first));
}

bool CodeStore::allCharacters() const
{
    const auto character = [](int64_t code) { return code >= 0 && code <= 0x10FFFF; };
    if (!std::all_of(m_tail.begin(), m_tail.end(), character))
        return false;
    if (m_width == 1)
        return true;
    std::vector<int64_t> codes;
    for (size_t at = 0; at < m_spilled; at += kInMemory) {
        read(at, std::min(kInMemory, m_spilled - at), codes);
        if (!std::all_of(codes.begin(), codes.end(), character))
            return false;
    }
    return true;
}

void CodeStore::spillTail()
{
    if (!m_file) {
        m_file = common::TemporaryFile::create();
        if (!m_file) {
            m_spill = false; // held in memory, then
            return;
        }
    }
    const bool narrow =
        std::all_of(m_tail.begin(), m_tail.end(), [](int64_t c) { return c >= 0 && c <= 255; });
    if (m_width == 1 && !narrow && !widen()) {
        m_spill = false;
        return;
    }
    bool written = false;
    if (m_width == 8) {
        written = m_file->write(m_spilled * 8, m_tail.data(), m_tail.size() * 8) == 0;
    } else {
        const std::vector<uint8_t> bytes(m_tail.begin(), m_tail.end());
        written = m_file->write(m_spilled, bytes.data(), bytes.size()) == 0;
    }
    if (!written) {
        m_spill = false; // the disk is full: what is not written stays in memory
        return;
    }
    m_spilled += m_tail.size();
    m_tail.clear();
    if (m_onSpill && *m_onSpill)
        (*m_onSpill)();
}

// The file's codes rewritten eight bytes each, from the end back, so that none is overwritten
// before it is read.
bool CodeStore::widen()
{
    std::vector<uint8_t> bytes;
    std::vector<int64_t> wide;
    for (size_t end = m_spilled; end > 0;) {
        const size_t begin = end > kInMemory ? end - kInMemory : 0;
        bytes.resize(end - begin);
        if (m_file->read(begin, bytes.data(), bytes.size()) != 0)
            return false;
        wide.assign(bytes.begin(), bytes.end());
        if (m_file->write(begin * 8, wide.data(), wide.size() * 8) != 0)
            return false;
        end = begin;
    }
    m_width = 8;
    return true;
}

} // namespace extract
