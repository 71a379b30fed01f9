// The open key bytes of a compressed stream, from the fields of its first block's header: the
// code-length code must be complete with the lengths the known bytes give, so each choice of its
// open lengths prunes the rest, and the header then reads to its end or not.
#include "core/keyfinder/DeflateKey.h"

#include <algorithm>
#include <array>
#include <memory>

namespace keyfinder {

namespace {

using Bytes = std::span<const uint8_t>;

// The order the code-length code's lengths are stored in.
constexpr uint8_t kCodeLengthOrder[19] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
// 17 bits of fields, 19 lengths of 3 bits, then 316 lengths of at most 7 + 7 bits.
constexpr size_t kHeaderBytes = (17 + 19 * 3 + 316 * 14) / 8 + 1;
// Open bits after the code-length code (a short one under a long key) are tried every way up to
// this many; real headers store 14 or more lengths, which leave none.
constexpr size_t kMostLooseBits = 8;
constexpr uint32_t kWhole = 1u << 15;

// How unlikely each field's value is, in quarter bits, as zlib writes the first block of text
// (counted over the system's gzip-compressed manual pages): the likeliest headers are read first.
constexpr uint8_t kCodeCountCost[16] = {
    40, 40, 40, 40, 40, 40, 40, 40, 25, 23, 0, 32, 21, 35, 40, 40};
constexpr uint8_t kLiteralCountCost[30] = {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 39, 29,
    29, 25, 23, 17, 15, 15, 16, 11, 11, 16, 20, 10, 17, 21, 26, 19};
constexpr uint8_t kDistanceCountCost[30] = {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40,
    40, 40, 40, 40, 25, 17, 13, 13, 8, 10, 12, 16, 18, 19, 22, 25};
// Per length of the code-length code, in the order stored.
constexpr uint8_t kCodeLengthCost[19][8] = {{13, 40, 40, 40, 19, 6, 5, 14},
    {40, 40, 40, 40, 8, 5, 7, 17}, {40, 40, 40, 40, 38, 11, 2, 11}, {40, 40, 23, 1, 11, 24, 38, 40},
    {40, 40, 19, 1, 12, 35, 40, 40}, {40, 40, 11, 1, 24, 40, 40, 40},
    {40, 40, 21, 2, 8, 27, 40, 40}, {40, 40, 14, 1, 15, 40, 40, 40}, {11, 40, 32, 3, 9, 27, 40, 40},
    {40, 40, 40, 2, 9, 26, 40, 40}, {2, 40, 40, 14, 10, 22, 35, 40}, {40, 40, 40, 20, 2, 8, 26, 40},
    {0, 40, 40, 30, 17, 24, 32, 40}, {26, 40, 40, 40, 22, 6, 4, 14},
    {1, 38, 38, 38, 14, 14, 23, 38}, {14, 38, 38, 38, 38, 31, 4, 5}, {24, 24, 24, 24, 6, 7, 10, 13},
    {7, 13, 13, 13, 13, 13, 13, 13}, {13, 13, 13, 13, 13, 7, 13, 13}};
// The block's flag either way; an open bit past the code-length code, a bit.
constexpr unsigned kFinalCost = 4;
constexpr unsigned kLooseBitCost = 4;
// Each round reads the keys whose cost is up to this much more than the last round's; a header
// that costs more than the most is not looked for (fewer than one in 200 real ones; bytes that
// are no stream cost more, their known bytes alone).
constexpr unsigned kRoundCost = 8;
constexpr unsigned kMostCost = 360;
// What each key may spend alone before the keys go round by round.
constexpr size_t kFirstShare = 1 << 15;
constexpr size_t kFewOpenBytes = 4;
constexpr size_t kFewOpenShare = 1 << 19;
// Work charged to the budget per step of the search through the code-length code, and per
// code-length code complete, against one per header read.
constexpr size_t kStepsPerUnit = 16;
constexpr size_t kUnitsPerCode = 4;

// The block's flag and the two counts, the likeliest first.
struct Counts {
    uint8_t final;
    uint8_t literals;
    uint8_t distances;
    uint8_t cost;
};

const std::array<Counts, 2 * 30 * 30>& countsByCost()
{
    static const std::array<Counts, 2 * 30 * 30> sorted = [] {
        std::array<Counts, 2 * 30 * 30> all{};
        size_t i = 0;
        for (uint8_t final = 0; final < 2; ++final) {
            for (uint8_t literals = 0; literals < 30; ++literals) {
                for (uint8_t distances = 0; distances < 30; ++distances)
                    all[i++] = {final, literals, distances,
                        uint8_t(kFinalCost + kLiteralCountCost[literals] +
                            kDistanceCountCost[distances])};
            }
        }
        std::stable_sort(all.begin(), all.end(),
            [](const Counts& a, const Counts& b) { return a.cost < b.cost; });
        return all;
    }();
    return sorted;
}

// The code lengths read so far, and where the next one starts.
struct Lengths {
    size_t bit = 0;
    unsigned count = 0;
    unsigned previous = 0;
    uint32_t literalKraft = 0;
    uint32_t distanceKraft = 0;
    unsigned literalLongest = 0;
    unsigned distanceLongest = 0;
    bool endOfBlock = false;
};

class HeaderSearch {
public:
    HeaderSearch(Bytes codes, size_t start, std::span<const int> key, const HeaderHolds& holds,
        HeaderSearchCounts* counts) :
        m_codes(codes),
        m_start(start), m_key(key), m_length(key.size()), m_holds(holds),
        m_counts(counts ? *counts : m_ownCounts)
    {
    }

    // False when the stream is too short or its first block is not a dynamic one.
    bool start()
    {
        if (m_length == 0 || m_length > m_first.size() || m_start >= m_codes.size() ||
            m_codes.size() - m_start < m_length)
            return false;
        m_extent = std::min(m_codes.size() - m_start, kHeaderBytes);
        m_bits.assign(8 * m_length, -1);
        m_open.assign(m_length, false);
        m_delta.assign(m_extent, 0);
        m_stream.assign(m_extent + 4, 0);
        for (size_t i = 0; i < m_extent; ++i) {
            const size_t j = i % m_length;
            const int k = m_key[(m_start + i) % m_length];
            m_open[j] = k < 0;
            m_delta[i] = k >= 0 ? uint8_t(m_codes[m_start + i] ^ k)
                                : uint8_t(m_codes[m_start + i] ^ m_codes[m_start + j]);
        }
        for (size_t j = 0; j < m_length; ++j) {
            for (size_t b = 0; b < 8 && !m_open[j]; ++b)
                m_bits[8 * j + b] = int8_t(m_delta[j] >> b & 1);
        }
        for (size_t i = 0; i < m_extent; ++i)
            m_stream[i] = m_delta[i];
        // A dynamic block: stored and fixed blocks have no header to tell the key from.
        if (!fits(1, 2, 2))
            return false;
        assign(1, 2, 2);
        return true;
    }

    // Reads the keys that cost more than the last round's most and up to the next: false when
    // none is left or the key is found. A round the budget cuts short is read again next time.
    bool round(size_t& budget)
    {
        m_budget = &budget;
        m_most = m_least + kRoundCost;
        m_beyond = false;
        m_spent = false;
        m_stop = false;
        for (unsigned lengths = 4; lengths <= 19 && !m_stop; ++lengths) {
            // The bits where a longer code-length code would go cost as random bits, so that a
            // short one is no cheaper for leaving them out.
            unsigned cost = kCodeCountCost[lengths - 4];
            for (size_t p = 17 + 3 * lengths; p < 17 + 3 * 19; ++p)
                cost += m_bits[p] >= 0 ? kLooseBitCost : 0;
            if (!fits(13, 4, lengths - 4) || !within(cost))
                continue;
            const unsigned mask = assign(13, 4, lengths - 4);
            bounds(lengths);
            if (within(cost + m_cheapestAfter[0]))
                codeLengthCode(0, lengths, 0, cost);
            release(13, 4, mask);
        }
        if (m_found)
            return false;
        if (m_spent)
            return true;
        m_least = m_most;
        m_read = true;
        return m_beyond && m_least < kMostCost;
    }

    size_t openBytes() const { return size_t(std::count(m_open.begin(), m_open.end(), true)); }

    // The most cost the next round reads up to.
    unsigned next() const { return m_least + kRoundCost; }

    bool spent() const { return m_spent; }
    std::optional<std::vector<uint8_t>>& found() { return m_found; }

private:
    // A cost still in this round; a greater one is left for a later round.
    bool within(unsigned cost)
    {
        if (cost <= m_most)
            return true;
        m_beyond = true;
        return false;
    }

    bool open(size_t at, unsigned width) const
    {
        for (unsigned b = 0; b < width; ++b) {
            if (m_bits[at + b] < 0)
                return true;
        }
        return false;
    }

    // Work charged to the budget: false once it is spent.
    bool charge(size_t units)
    {
        if (*m_budget < units) {
            *m_budget = 0;
            m_stop = true;
            m_spent = true;
            return false;
        }
        *m_budget -= units;
        return true;
    }

    // The least and most each length from the k-th on can add to Kraft's sum.
    void bounds(unsigned count)
    {
        m_leastAfter[count] = 0;
        m_mostAfter[count] = 0;
        m_cheapestAfter[count] = countsByCost().front().cost;
        for (unsigned k = count; k-- > 0;) {
            unsigned least = 128;
            unsigned most = 0;
            unsigned cheapest = ~0u;
            for (unsigned l = 0; l < 8; ++l) {
                if (fits(17 + 3 * k, 3, l)) {
                    least = std::min(least, l ? 128u >> l : 0u);
                    most = std::max(most, l ? 128u >> l : 0u);
                    cheapest = std::min(cheapest, unsigned(kCodeLengthCost[k][l]));
                }
            }
            m_leastAfter[k] = m_leastAfter[k + 1] + least;
            m_mostAfter[k] = m_mostAfter[k + 1] + most;
            m_cheapestAfter[k] = m_cheapestAfter[k + 1] + cheapest;
        }
    }

    bool fits(size_t at, unsigned width, unsigned value) const
    {
        for (unsigned b = 0; b < width; ++b) {
            const int8_t s = m_bits[at + b];
            if (s >= 0 && unsigned(s) != (value >> b & 1))
                return false;
        }
        return true;
    }

    // The bits of the field that were open, so that release opens them again.
    unsigned assign(size_t at, unsigned width, unsigned value)
    {
        unsigned mask = 0;
        for (unsigned b = 0; b < width; ++b) {
            if (m_bits[at + b] < 0) {
                m_bits[at + b] = int8_t(value >> b & 1);
                mask |= 1u << b;
            }
        }
        return mask;
    }

    void release(size_t at, unsigned width, unsigned mask)
    {
        for (unsigned b = 0; b < width; ++b) {
            if (mask >> b & 1)
                m_bits[at + b] = -1;
        }
    }

    uint8_t firstByte(size_t j) const
    {
        unsigned v = 0;
        for (unsigned b = 0; b < 8; ++b)
            v |= unsigned(m_bits[8 * j + b] > 0) << b;
        return uint8_t(v);
    }

    // The code-length code's k-th length on: Kraft's sum in 128ths, complete at the last.
    void codeLengthCode(unsigned k, unsigned count, unsigned kraft, unsigned cost)
    {
        if (m_stop || (++m_steps % kStepsPerUnit == 0 && !charge(1)))
            return;
        if (k == count) {
            looseBits(17 + 3 * count, cost);
            return;
        }
        const size_t at = 17 + 3 * k;
        for (unsigned l = 0; l < 8 && !m_stop; ++l) {
            const unsigned add = l ? 128u >> l : 0;
            const unsigned after = kraft + add;
            if (after + m_leastAfter[k + 1] > 128 || after + m_mostAfter[k + 1] < 128 ||
                !fits(at, 3, l))
                continue;
            const unsigned more = kCodeLengthCost[k][l];
            if (!within(cost + more + m_cheapestAfter[k + 1]))
                continue;
            const unsigned mask = assign(at, 3, l);
            m_codeLengths[kCodeLengthOrder[k]] = uint8_t(l);
            codeLengthCode(k + 1, count, after, cost + more);
            release(at, 3, mask);
        }
        m_codeLengths[kCodeLengthOrder[k]] = 0;
    }

    void looseBits(size_t from, unsigned cost)
    {
        std::vector<size_t> loose;
        for (size_t p = from; p < m_bits.size(); ++p) {
            if (m_bits[p] < 0)
                loose.push_back(p);
        }
        if (loose.size() > kMostLooseBits || !within(cost + kLooseBitCost * unsigned(loose.size())))
            return;
        cost += kLooseBitCost * unsigned(loose.size());
        for (size_t v = 0; v < (size_t(1) << loose.size()) && !m_stop; ++v) {
            for (size_t b = 0; b < loose.size(); ++b)
                m_bits[loose[b]] = int8_t(v >> b & 1);
            fields(from, cost);
        }
        for (const size_t p : loose)
            m_bits[p] = -1;
    }

    // Every bit of the first period is set but the block's flag and the two counts.
    void fields(size_t from, unsigned cost)
    {
        // Every header under this code was read in earlier rounds.
        if (m_read && cost + countsByCost().back().cost <= m_least)
            return;
        if (!charge(kUnitsPerCode))
            return;
        ++m_counts.codeLengthCodes;
        buildCodeLengthTable();
        for (size_t j = 0; j < m_length; ++j) {
            if (!m_open[j])
                continue;
            m_first[j] = firstByte(j);
            for (size_t i = j; i < m_extent; i += m_length)
                m_stream[i] = uint8_t(m_delta[i] ^ m_first[j]);
        }
        // The lengths before the first bit the counts change are read once.
        const size_t fixedUntil =
            m_open[0] || (m_length > 1 && m_open[1]) ? 8 * m_length : 8 * m_extent;
        Lengths prefix;
        prefix.bit = from;
        while (prefix.bit + 14 <= fixedUntil) {
            Lengths next = prefix;
            const Step read = step(next, 257, 257);
            if (read == Step::Wrong)
                return;
            if (read == Step::PastCount)
                break;
            prefix = next;
        }
        for (const Counts& c : countsByCost()) {
            const unsigned total = cost + c.cost;
            if (!within(total) || m_stop)
                break;
            // Read in an earlier round.
            if (m_read && total <= m_least)
                continue;
            if (!fits(0, 1, c.final) || !fits(3, 5, c.literals) || !fits(8, 5, c.distances))
                continue;
            const unsigned finalMask = assign(0, 1, c.final);
            const unsigned literalMask = assign(3, 5, c.literals);
            const unsigned distanceMask = assign(8, 5, c.distances);
            tryCounts(prefix, c.literals + 257u, c.distances + 1u);
            release(8, 5, distanceMask);
            release(3, 5, literalMask);
            release(0, 1, finalMask);
        }
    }

    void tryCounts(const Lengths& prefix, unsigned literals, unsigned distances)
    {
        if (!charge(1))
            return;
        ++m_counts.headersRead;
        for (size_t j = 0; j < 2 && j < m_length; ++j) {
            if (!m_open[j])
                continue;
            m_first[j] = firstByte(j);
            for (size_t i = j; i < m_extent; i += m_length)
                m_stream[i] = uint8_t(m_delta[i] ^ m_first[j]);
        }
        Lengths s = prefix;
        const unsigned total = literals + distances;
        while (s.count < literals) {
            if (step(s, literals, total) != Step::Read)
                return;
        }
        // A repeat may run on into the distances' lengths.
        if (!literalsHold(s))
            return;
        while (s.count < total) {
            if (step(s, literals, total) != Step::Read)
                return;
        }
        const bool distancesHold = s.distanceKraft == kWhole || s.distanceLongest == 0 ||
            (s.distanceLongest == 1 && s.distanceKraft == kWhole / 2);
        if (!distancesHold)
            return;
        ++m_counts.headersWhole;
        std::vector<uint8_t> key(m_length);
        for (size_t c = 0; c < m_length; ++c) {
            const size_t j = (c + m_length - m_start % m_length) % m_length;
            key[c] =
                m_key[c] >= 0 ? uint8_t(m_key[c]) : uint8_t(m_codes[m_start + j] ^ firstByte(j));
        }
        if (m_holds(key, s.bit)) {
            m_found = std::move(key);
            m_stop = true;
        }
    }

    // The literal/length code complete with the end of block in it, or zlib's one code.
    static bool literalsHold(const Lengths& s)
    {
        return s.endOfBlock &&
            (s.literalKraft == kWhole || (s.literalLongest == 1 && s.literalKraft == kWhole / 2));
    }

    uint32_t peek(size_t bit, unsigned width) const
    {
        const size_t at = bit >> 3;
        const uint32_t v = uint32_t(m_stream[at]) | uint32_t(m_stream[at + 1]) << 8 |
            uint32_t(m_stream[at + 2]) << 16 | uint32_t(m_stream[at + 3]) << 24;
        return v >> (bit & 7) & ((1u << width) - 1);
    }

    enum class Step { Read, PastCount, Wrong };

    // One symbol of the lengths: Wrong where none can be read (a repeat with nothing before it,
    // a code over-subscribed, the stream's end).
    Step step(Lengths& s, unsigned literals, unsigned total)
    {
        if (s.bit + 14 > 8 * m_extent)
            return Step::Wrong;
        const uint8_t entry = m_codeTable[peek(s.bit, 7)];
        s.bit += entry >> 5;
        const unsigned symbol = entry & 31;
        unsigned value = symbol;
        unsigned repeat = 1;
        if (symbol == 16) {
            if (s.count == 0)
                return Step::Wrong;
            value = s.previous;
            repeat = 3 + peek(s.bit, 2);
            s.bit += 2;
        } else if (symbol == 17) {
            value = 0;
            repeat = 3 + peek(s.bit, 3);
            s.bit += 3;
        } else if (symbol == 18) {
            value = 0;
            repeat = 11 + peek(s.bit, 7);
            s.bit += 7;
        }
        if (s.count + repeat > total)
            return Step::PastCount;
        if (value != 0) {
            const unsigned inLiterals =
                s.count >= literals ? 0 : std::min(repeat, literals - s.count);
            if (s.count <= 256 && s.count + inLiterals > 256)
                s.endOfBlock = true;
            s.literalKraft += inLiterals * (kWhole >> value);
            s.distanceKraft += (repeat - inLiterals) * (kWhole >> value);
            if (inLiterals)
                s.literalLongest = std::max(s.literalLongest, value);
            if (repeat > inLiterals)
                s.distanceLongest = std::max(s.distanceLongest, value);
            if (s.literalKraft > kWhole || s.distanceKraft > kWhole)
                return Step::Wrong;
        }
        s.previous = value;
        s.count += repeat;
        return Step::Read;
    }

    void buildCodeLengthTable()
    {
        std::array<unsigned, 8> perLength{};
        for (const uint8_t l : m_codeLengths)
            ++perLength[l];
        perLength[0] = 0;
        std::array<unsigned, 8> next{};
        unsigned code = 0;
        for (unsigned l = 1; l < 8; ++l) {
            code = (code + perLength[l - 1]) << 1;
            next[l] = code;
        }
        for (unsigned symbol = 0; symbol < 19; ++symbol) {
            const unsigned l = m_codeLengths[symbol];
            if (l == 0)
                continue;
            // Codes go in from their first bit, the stream's lowest.
            const unsigned c = next[l]++;
            unsigned reversed = 0;
            for (unsigned b = 0; b < l; ++b)
                reversed |= (c >> b & 1) << (l - 1 - b);
            for (unsigned at = reversed; at < 128; at += 1u << l)
                m_codeTable[at] = uint8_t(symbol | l << 5);
        }
    }

    Bytes m_codes;
    size_t m_start;
    std::span<const int> m_key;
    size_t m_length;
    size_t* m_budget = nullptr;
    const HeaderHolds& m_holds;
    HeaderSearchCounts m_ownCounts;
    HeaderSearchCounts& m_counts;
    size_t m_extent = 0;
    // The first period's bits: -1 while open.
    std::vector<int8_t> m_bits;
    std::vector<bool> m_open;
    // The stream's bytes, and what each is but for its column's first byte where that is open.
    std::vector<uint8_t> m_delta;
    std::vector<uint8_t> m_stream;
    std::array<uint8_t, 32> m_first{};
    std::array<uint8_t, 19> m_codeLengths{};
    std::array<uint8_t, 128> m_codeTable{};
    std::array<unsigned, 20> m_leastAfter{};
    std::array<unsigned, 20> m_mostAfter{};
    // The least the lengths from the k-th on and the counts can cost.
    std::array<unsigned, 20> m_cheapestAfter{};
    // This round's costs: above the last round's most, up to its own.
    unsigned m_least = 0;
    unsigned m_most = 0;
    bool m_read = false;
    bool m_beyond = false;
    size_t m_steps = 0;
    std::optional<std::vector<uint8_t>> m_found;
    bool m_stop = false;
    bool m_spent = false;
};

} // namespace

std::optional<std::vector<uint8_t>> deflateHeaderKey(std::span<const uint8_t> codes, size_t start,
    std::span<const OpenKey> keys, size_t& budget, const HeaderHolds& holds,
    HeaderSearchCounts* counts)
{
    std::vector<std::unique_ptr<HeaderSearch>> searches;
    std::vector<unsigned> handicaps;
    for (const OpenKey& key : keys) {
        auto search = std::make_unique<HeaderSearch>(codes, start, key.key, holds, counts);
        if (search->start()) {
            searches.push_back(std::move(search));
            handicaps.push_back(key.handicap);
        }
    }
    std::vector<bool> left(searches.size(), true);
    // First each key alone with a small share, larger where 4 bytes or fewer are open: a key
    // whose known bytes leave few headers is read through, whatever they cost.
    for (size_t s = 0; s < searches.size(); ++s) {
        size_t share = std::min(
            budget, searches[s]->openBytes() <= kFewOpenBytes ? kFewOpenShare : kFirstShare);
        const size_t given = share;
        while (left[s] && share > 0) {
            left[s] = searches[s]->round(share);
            if (searches[s]->found()) {
                budget -= given - share;
                return std::move(searches[s]->found());
            }
            if (searches[s]->spent())
                break;
        }
        budget -= given - share;
    }
    // Then round by round across the rest, so that the likeliest header under any key is read
    // first.
    for (unsigned most = kRoundCost;
         budget > 0 && std::find(left.begin(), left.end(), true) != left.end();
         most += kRoundCost) {
        for (size_t s = 0; s < searches.size() && budget > 0; ++s) {
            while (left[s] && budget > 0 && searches[s]->next() + handicaps[s] <= most) {
                left[s] = searches[s]->round(budget);
                if (searches[s]->found())
                    return std::move(searches[s]->found());
            }
        }
    }
    return std::nullopt;
}

} // namespace keyfinder
