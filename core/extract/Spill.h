// Temporary files for what one long expression would otherwise hold in memory: the input it
// spans and its codes.
#pragma once

#include "base/common/TemporaryFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace extract {

// Bytes appended at the end and dropped from the front, seen as one view. Past `inMemory` bytes
// they move to a temporary file mapped in, whose pages giveBack() returns, so that memory stays
// bounded however many are held; short again, they come back into memory. Where no file can be
// had they stay in memory.
class ByteWindow {
public:
    static constexpr size_t kInMemory = size_t(8) << 20;

    explicit ByteWindow(size_t inMemory = kInMemory);
    ~ByteWindow();
    ByteWindow(const ByteWindow&) = delete;
    ByteWindow& operator=(const ByteWindow&) = delete;

    // Valid until the next change.
    std::string_view view() const;
    size_t size() const { return m_file ? m_end - m_start : m_bytes.size(); }
    void append(std::string_view bytes);
    void dropFront(size_t count);
    // The mapped pages read since the last call leave memory (the file keeps them).
    void giveBack();
    bool inFile() const { return m_file != nullptr; }
    size_t heldBytes() const { return m_bytes.capacity(); } // in memory

private:
    bool toFile();
    void toMemory();
    bool map(size_t size);

    size_t m_inMemory;
    std::string m_bytes;
    std::unique_ptr<common::TemporaryFile> m_file;
    char* m_map = nullptr;
    size_t m_mapped = 0;
    size_t m_start = 0; // of the view, in the file
    size_t m_end = 0;   // of the file's bytes
};

// Codes appended one at a time and read back in order, for an array of millions: eight bytes a
// code up to a threshold, then in a temporary file, one byte a code while every code is 0 to 255
// and eight after.
class CodeStore {
public:
    static constexpr size_t kInMemory = size_t(1) << 18;

    // `spill` false: always in memory. `onSpill`, when given, is called after codes went to the
    // file (the pages of input they were read from can go too) until detach().
    explicit CodeStore(bool spill = false, const std::function<void()>* onSpill = nullptr) :
        m_spill(spill), m_onSpill(onSpill)
    {
    }

    size_t size() const { return m_spilled + m_tail.size(); }
    bool empty() const { return size() == 0; }
    void push_back(int64_t code)
    {
        m_tail.push_back(code);
        if (m_tail.size() >= kInMemory && m_spill) [[unlikely]]
            spillTail();
    }
    // Keeps the first `count` codes.
    void truncate(size_t count);
    // Codes from `first` on, at most `count`, into `out` (replacing what it held).
    void read(size_t first, size_t count, std::vector<int64_t>& out) const;
    bool spilled() const { return m_file != nullptr; }
    void detach() { m_onSpill = nullptr; }
    // Whether every code is 0 to 10FFFF.
    bool allCharacters() const;
    // The codes of one that never spilled.
    std::vector<int64_t>& inMemory() { return m_tail; }

private:
    void spillTail();
    bool widen();

    bool m_spill;
    const std::function<void()>* m_onSpill;
    std::vector<int64_t> m_tail; // the codes after the m_spilled in the file
    std::unique_ptr<common::TemporaryFile> m_file;
    size_t m_spilled = 0;
    size_t m_width = 1; // bytes a code in the file
};

} // namespace extract
