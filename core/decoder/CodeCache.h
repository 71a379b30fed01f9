// Remembers what an element decoded to when its evaluation was deterministic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace decoder {

// Open addressing over hashes, keys copied into one arena so the cache outlives the input (a
// streaming front end drops its chunks). Bounded: once full, new keys are simply not kept.
template <class Payload>
class CodeCache {
public:
    static constexpr size_t kMaxKeyLength = 64;
    static constexpr size_t kMaxEntries = size_t(1) << 16;

    static uint64_t hash(std::u16string_view key)
    {
        uint64_t h = 0xcbf29ce484222325ull;
        for (char16_t c : key) {
            h ^= c;
            h *= 0x100000001b3ull;
        }
        // FNV leaves the low bits, which pick the slot, poorly mixed for short keys.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return h;
    }

    const Payload* find(std::u16string_view key, uint64_t h) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (!slot.used)
                return nullptr;
            if (slot.hash == h && slot.length == key.size() &&
                std::u16string_view(m_keys).substr(slot.offset, slot.length) == key)
                return &slot.payload;
        }
    }

    void insert(std::u16string_view key, uint64_t h, const Payload& payload)
    {
        if (key.size() > kMaxKeyLength || m_count >= kMaxEntries)
            return;
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        size_t i = h & mask;
        while (m_slots[i].used)
            i = (i + 1) & mask;
        m_slots[i] = Slot{h, uint32_t(m_keys.size()), uint32_t(key.size()), true, payload};
        m_keys.append(key);
        ++m_count;
    }

    size_t size() const { return m_count; }

private:
    struct Slot {
        uint64_t hash = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        bool used = false;
        Payload payload{};
    };

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 256 : old.size() * 2, Slot{});
        const size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.used)
                continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].used)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::u16string m_keys;
    size_t m_count = 0;
};

} // namespace decoder
