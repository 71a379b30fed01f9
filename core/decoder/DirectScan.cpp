// Direct mode's inner loops: short plain elements in bulk, by AVX2 where the processor has it.
#include "core/decoder/DirectScan.h"

#include "core/decoder/CharacterConversion.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__x86_64__)
// GCC 12 leaves the unused lanes of some AVX-512 intrinsics undefined on purpose, then warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace decoder {

namespace {

// Eight code units at a time; the branches that remain are the same for every typical element.
constexpr size_t kLanes = 8;

struct CharacterTable {
    std::array<char16_t, 256> characters{};
    constexpr CharacterTable()
    {
        for (int code = 0; code < 256; ++code)
            characters[size_t(code)] = *codeToCharacter(code);
    }
};
constexpr CharacterTable kCharacters;

} // namespace

#if defined(__x86_64__)

namespace {

// pshufb controls that move the 16-bit lanes a mask picks, in order, to the front (zeros after).
struct PackTable {
    alignas(16) uint8_t control[256][16];
    constexpr PackTable() : control{}
    {
        for (unsigned mask = 0; mask < 256; ++mask) {
            unsigned k = 0;
            for (unsigned lane = 0; lane < 8; ++lane) {
                if (mask & (1u << lane)) {
                    control[mask][2 * k] = uint8_t(2 * lane);
                    control[mask][2 * k + 1] = uint8_t(2 * lane + 1);
                    ++k;
                }
            }
            for (; k < 8; ++k)
                control[mask][2 * k] = control[mask][2 * k + 1] = 0x80;
        }
    }
};
constexpr PackTable kPack;

#define TESSOLIN_WIDE [[gnu::target("avx2,bmi,popcnt"), gnu::always_inline]] inline

// Thirty-two code units as bytes; a unit past 0xFF becomes 0xFF, which no class below holds.
template <typename Unit>
TESSOLIN_WIDE __m256i load32(const Unit* p)
{
    if constexpr (sizeof(Unit) == 1) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    } else {
        const __m256i top = _mm256_set1_epi16(0xFF);
        const __m256i a =
            _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), top);
        const __m256i b =
            _mm256_min_epu16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)), top);
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    }
}

TESSOLIN_WIDE uint32_t bits(__m256i mask) { return uint32_t(_mm256_movemask_epi8(mask)); }

TESSOLIN_WIDE __m256i times10(__m256i v)
{
    // Each byte is at most 9, so no bit crosses into the next byte.
    return _mm256_add_epi8(_mm256_slli_epi16(v, 3), _mm256_slli_epi16(v, 1));
}

// A digit's value (0 for any other unit) and whether it is one.
TESSOLIN_WIDE __m256i digitsOf(__m256i u, __m256i& value)
{
    const __m256i d = _mm256_sub_epi8(u, _mm256_set1_epi8('0'));
    const __m256i is = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
    value = _mm256_and_si256(d, is);
    return is;
}

// The lanes of `values` that `mask` picks, stored at `out` in order; returns the next place.
TESSOLIN_WIDE char16_t* packLanes(char16_t* out, __m128i values, unsigned mask)
{
    const __m128i control = _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.control[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(values, control));
    return out + __builtin_popcount(mask);
}

// Codes that are not their own character: 128 to 159, the code page's own, and past 255, none.
TESSOLIN_WIDE __m256i notOwnCharacter(__m256i codes)
{
    const __m256i pastAscii = _mm256_cmpgt_epi16(codes, _mm256_set1_epi16(127));
    const __m256i pastC1 = _mm256_cmpgt_epi16(codes, _mm256_set1_epi16(159));
    return _mm256_or_si256(
        _mm256_andnot_si256(pastC1, pastAscii), _mm256_cmpgt_epi16(codes, _mm256_set1_epi16(255)));
}

struct WideRun {
    size_t end = 0; // after the separator of the last element taken
    size_t elements = 0;
    size_t written = 0; // characters
    // Before an element of another shape or without a character, or at maxElements.
    bool stopped = false;
};

// The lowest `keep` bits of `mask` that are set.
TESSOLIN_WIDE uint32_t lowest(uint32_t mask, size_t keep)
{
    for (size_t count = size_t(__builtin_popcount(mask)); count > keep; --count)
        mask &= ~(uint32_t(1) << (31 - __builtin_clz(mask)));
    return mask;
}

// The four groups of lanes that `take` picks from a block's values, stored in order.
TESSOLIN_WIDE char16_t* packBlock(char16_t* o, __m256i lo, __m256i hi, uint32_t take)
{
    o = packLanes(o, _mm256_castsi256_si128(lo), take & 0xFF);
    o = packLanes(o, _mm256_castsi256_si128(hi), (take >> 8) & 0xFF);
    o = packLanes(o, _mm256_extracti128_si256(lo, 1), (take >> 16) & 0xFF);
    return packLanes(o, _mm256_extracti128_si256(hi, 1), take >> 24);
}

// A block's values go through a map, which turns those packed at [from, o) into characters in
// place, moving `o`, and returns how many of the elements the block keeps; with kInLanes it may
// first turn them into characters in registers, before they are packed.

// Direct mode's characters: a code is its own character but for the code page's and those past
// 255, which are dropped; an element is an optional space and digits.
struct DirectCharacters {
    bool unicode = false;
    static constexpr bool kSpaces = true;

    static constexpr bool kInLanes = false;

    TESSOLIN_WIDE size_t operator()(
        char16_t* from, char16_t*& o, __m256i lo, __m256i hi, uint32_t taken) const
    {
        const uint32_t foreign =
            bits(_mm256_packs_epi16(notOwnCharacter(lo), notOwnCharacter(hi))) & taken;
        if (foreign != 0 && !unicode) [[unlikely]] {
            char16_t* w = from;
            for (const char16_t* r = from; r < o; ++r) {
                if (*r < 256)
                    *w++ = kCharacters.characters[*r];
            }
            o = w;
        }
        return size_t(__builtin_popcount(taken));
    }
};

// An equation's characters by value, from the decoder's table; an element without one ends the
// scan before it. Elements are digits alone.
struct TabledCharacters {
    const uint32_t* characters = nullptr;
    static constexpr bool kSpaces = false;

    static constexpr bool kInLanes = false;

    TESSOLIN_WIDE size_t operator()(char16_t* from, char16_t*& o, __m256i, __m256i, uint32_t) const
    {
        for (char16_t* r = from; r < o; ++r) {
            const uint32_t entry = characters[*r];
            if (entry == 0) {
                o = r;
                break;
            }
            *r = char16_t(entry);
        }
        return size_t(o - from);
    }
};

#define TESSOLIN_WIDER "avx2,bmi,popcnt,avx512f,avx512bw,avx512vl"

// The same, with the table's first codes held in four registers: a block whose codes all have
// their character there is looked up at once, with no round trip through memory.
struct WindowedCharacters : TabledCharacters {
    __m512i window[4];
    static constexpr bool kInLanes = true;

    // Replaces the values by their characters from the window; returns the units of the block
    // whose character it does not hold.
    [[gnu::target(TESSOLIN_WIDER), gnu::always_inline]] inline uint32_t inLanes(
        __m256i& lo, __m256i& hi) const
    {
        const __m512i codes = _mm512_mask_broadcast_i64x4(_mm512_castsi256_si512(lo), 0xF0, hi);
        const __m512i low = _mm512_permutex2var_epi16(window[0], codes, window[1]);
        const __m512i high = _mm512_permutex2var_epi16(window[2], codes, window[3]);
        const __mmask32 upper = _mm512_test_epi16_mask(codes, _mm512_set1_epi16(64));
        const __m512i found = _mm512_mask_blend_epi16(upper, low, high);
        const __mmask32 left =
            _mm512_cmpgt_epu16_mask(codes, _mm512_set1_epi16(int16_t(TabledWindow::kCodes - 1))) |
            _mm512_cmpeq_epi16_mask(found, _mm512_set1_epi16(int16_t(TabledWindow::kNone)));
        lo = _mm512_castsi512_si256(found);
        hi = _mm512_extracti64x4_epi64(found, 1);
        return unitsOfLanes(uint32_t(left));
    }

    // Lanes 0-15 hold the block's units 0-7 and 16-23, lanes 16-31 units 8-15 and 24-31.
    static constexpr uint32_t unitsOfLanes(uint32_t lanes)
    {
        return (lanes & 0xFF0000FFu) | ((lanes >> 8) & 0xFF00u) | ((lanes << 8) & 0xFF0000u);
    }
};

#undef TESSOLIN_WIDE

// Slices of the text at a time, so that the room made in `out` stays small and in cache; the first
// smaller, since a scan that stops soon should not have made room for many.
constexpr size_t kWideSlice = size_t(1) << 14;
constexpr size_t kFirstWideSlice = size_t(1) << 9;

} // namespace

namespace avx2 {
#define TESSOLIN_BLOCKS_TARGET "avx2,bmi,popcnt"
#include "core/decoder/WideBlocks.inc"
#undef TESSOLIN_BLOCKS_TARGET
} // namespace avx2

namespace avx512 {
#define TESSOLIN_BLOCKS_TARGET TESSOLIN_WIDER
#include "core/decoder/WideBlocks.inc"
#undef TESSOLIN_BLOCKS_TARGET
} // namespace avx512

namespace {

bool hasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
            __builtin_cpu_supports("popcnt");
    }();
    return has;
}

bool hasAvx512()
{
    // hasAvx2 has the processor's features read.
    static const bool has = [] {
        return hasAvx2() && __builtin_cpu_supports("avx512f") &&
            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    }();
    return has;
}

template <typename Unit>
[[gnu::target(TESSOLIN_WIDER)]] size_t scanWindowed(std::basic_string_view<Unit> text, size_t pos,
    const WideSeparator& separator, const TabledCodes& codes, std::u16string& out,
    size_t maxElements, size_t& elements)
{
    WindowedCharacters map;
    map.characters = codes.characters;
    const char16_t* window = codes.window->characters();
    for (size_t i = 0; i < 4; ++i)
        map.window[i] = _mm512_load_si512(window + 32 * i);
    return avx512::scanWideIn(text, pos, separator, out, maxElements, elements, map);
}

template <typename Unit>
size_t scanTabledIn(std::basic_string_view<Unit> text, size_t pos, const WideSeparator& separator,
    const TabledCodes& codes, std::u16string& out, size_t maxElements, size_t& elements)
{
    if (separator.registers && codes.window != nullptr)
        return scanWindowed(text, pos, separator, codes, out, maxElements, elements);
    return avx2::scanWideIn(
        text, pos, separator, out, maxElements, elements, TabledCharacters{codes.characters});
}

#undef TESSOLIN_WIDER

} // namespace

std::optional<WideSeparator> wideSeparator(std::u16string_view separator, ScanPath path)
{
    const auto fits = [](char16_t c) { return c < 0x80 && !(c >= u'0' && c <= u'9'); };
    if (path == ScanPath::Portable || !hasAvx2() || separator.empty() || separator.size() > 2 ||
        !fits(separator.front()))
        return std::nullopt;
    WideSeparator wide{char(separator.front()), 0, separator.size()};
    if (separator.size() == 2) {
        if (!fits(separator[1]) || separator[0] == u' ' || separator[1] == separator[0])
            return std::nullopt;
        wide.second = char(separator[1]);
    }
    wide.registers = path == ScanPath::Widest && hasAvx512();
    return wide;
}

size_t scanWide(std::u16string_view text, size_t pos, const WideSeparator& separator,
    std::u16string& out, size_t maxElements, size_t& elements)
{
    return avx2::scanWideIn(
        text, pos, separator, out, maxElements, elements, DirectCharacters{separator.unicode});
}

size_t scanWide(std::string_view bytes, size_t pos, const WideSeparator& separator,
    std::u16string& out, size_t maxElements, size_t& elements)
{
    return avx2::scanWideIn(
        bytes, pos, separator, out, maxElements, elements, DirectCharacters{separator.unicode});
}

size_t scanTabledWide(std::u16string_view text, size_t pos, const WideSeparator& separator,
    const TabledCodes& codes, std::u16string& out, size_t maxElements, size_t& elements)
{
    return scanTabledIn(text, pos, separator, codes, out, maxElements, elements);
}

size_t scanTabledWide(std::string_view bytes, size_t pos, const WideSeparator& separator,
    const TabledCodes& codes, std::u16string& out, size_t maxElements, size_t& elements)
{
    return scanTabledIn(bytes, pos, separator, codes, out, maxElements, elements);
}

#else

std::optional<WideSeparator> wideSeparator(std::u16string_view, ScanPath) { return std::nullopt; }

size_t scanWide(std::u16string_view, size_t pos, const WideSeparator&, std::u16string&, size_t,
    size_t& elements)
{
    elements = 0;
    return pos;
}

size_t scanWide(
    std::string_view, size_t pos, const WideSeparator&, std::u16string&, size_t, size_t& elements)
{
    elements = 0;
    return pos;
}

size_t scanTabledWide(std::u16string_view, size_t pos, const WideSeparator&, const TabledCodes&,
    std::u16string&, size_t, size_t& elements)
{
    elements = 0;
    return pos;
}

size_t scanTabledWide(std::string_view, size_t pos, const WideSeparator&, const TabledCodes&,
    std::u16string&, size_t, size_t& elements)
{
    elements = 0;
    return pos;
}

#endif

#if defined(__SSE2__)

namespace {

// Digit weights by the lanes the digits occupy: kWeights[first][end], for up to four digits.
struct Weights {
    alignas(16) int16_t lanes[kLanes + 1][kLanes + 1][kLanes]{};
    constexpr Weights()
    {
        for (size_t first = 0; first < kLanes; ++first) {
            for (size_t end = first + 1; end <= kLanes && end - first <= 4; ++end) {
                int16_t weight = 1;
                for (size_t lane = end; lane-- > first;) {
                    lanes[first][end][lane] = weight;
                    weight = int16_t(weight * 10);
                }
            }
        }
    }
};
constexpr Weights kWeights;

// `take(value)` appends the element's character, or returns false to leave the element (and the
// rest) to the caller. Without `Spaces` an element is digits alone.
template <bool Spaces, typename Take>
[[gnu::always_inline]] inline size_t scanWith(std::u16string_view text, size_t pos,
    char16_t separator, size_t maxElements, size_t& elements, Take take)
{
    const __m128i sep = _mm_set1_epi16(int16_t(separator));
    const __m128i space = _mm_set1_epi16(u' ');
    const __m128i zero = _mm_set1_epi16(u'0');
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    const __m128i tenFlipped = _mm_set1_epi16(int16_t(0x8000 + 10));
    const char16_t* data = text.data();
    const size_t n = text.size();
    size_t count = 0;
    while (count < maxElements && pos + kLanes <= n) {
        // Four elements of digits alone in sixteen lanes: the separators' places found at once,
        // each value parsed from a load of its own, off the chain that leads to the next position.
        if (pos + 3 * kLanes <= n && maxElements - count >= 4) {
            const auto at = [&](size_t lane) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + lane));
            };
            const auto isDigit = [&](__m128i v) {
                return _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(v, zero), flip), tenFlipped);
            };
            const __m128i low = at(0), high = at(kLanes);
            const unsigned seps = unsigned(_mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpeq_epi16(low, sep), _mm_cmpeq_epi16(high, sep))));
            const unsigned digits =
                unsigned(_mm_movemask_epi8(_mm_packs_epi16(isDigit(low), isDigit(high))));
            // Bits past the sixteen lanes stand for missing separators.
            unsigned rest = seps | 0xF0000;
            unsigned ends[4];
            for (unsigned& end : ends) {
                end = unsigned(__builtin_ctz(rest));
                rest &= rest - 1;
            }
            const unsigned upTo = (1u << ends[3]) - 1;
            // Lengths one to four (the unsigned differences wrap for an empty element).
            if (ends[3] < 2 * kLanes && ((digits | seps) & upTo) == upTo && ends[0] - 1 < 4 &&
                ends[1] - ends[0] - 2 < 4 && ends[2] - ends[1] - 2 < 4 &&
                ends[3] - ends[2] - 2 < 4) {
                const auto part = [&](unsigned first, unsigned end) {
                    return _mm_madd_epi16(_mm_sub_epi16(at(first), zero),
                        _mm_load_si128(
                            reinterpret_cast<const __m128i*>(kWeights.lanes[0][end - first])));
                };
                const __m128i p0 = part(0, ends[0]), p1 = part(ends[0] + 1, ends[1]);
                const __m128i p2 = part(ends[1] + 1, ends[2]), p3 = part(ends[2] + 1, ends[3]);
                const __m128i a =
                    _mm_add_epi32(_mm_unpacklo_epi32(p0, p1), _mm_unpackhi_epi32(p0, p1));
                const __m128i b =
                    _mm_add_epi32(_mm_unpacklo_epi32(p2, p3), _mm_unpackhi_epi32(p2, p3));
                alignas(16) uint32_t values[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(values),
                    _mm_add_epi32(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)));
                size_t taken = 0;
                while (taken < 4 && take(values[taken]))
                    ++taken;
                count += taken;
                if (taken < 4) {
                    if (taken > 0)
                        pos += ends[taken - 1] + 1;
                    break;
                }
                pos += ends[3] + 1;
                continue;
            }
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const unsigned sepMask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, sep)));
        const unsigned spaceMask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, space)));
        const __m128i digit = _mm_sub_epi16(v, zero);
        // Unsigned digit < 10, with the signed compare SSE2 has.
        const unsigned digitMask =
            unsigned(_mm_movemask_epi8(_mm_cmplt_epi16(_mm_xor_si128(digit, flip), tenFlipped)));
        if (sepMask == 0)
            break;
        // Leading spaces, then one to four digits, then the separator.
        const unsigned end = unsigned(__builtin_ctz(sepMask)) / 2;
        const unsigned first = Spaces ? unsigned(__builtin_ctz(~spaceMask)) / 2 : 0;
        if (first >= end || end - first > 4)
            break;
        const unsigned wanted = ((1u << (2 * end)) - 1) & ~((1u << (2 * first)) - 1);
        if ((digitMask & wanted) != wanted)
            break;
        const __m128i sum = _mm_madd_epi16(
            digit, _mm_load_si128(reinterpret_cast<const __m128i*>(kWeights.lanes[first][end])));
        // The next element of digits alone, when its separator is in the same load, is taken
        // with this one: the loop's chain of load, separator and position then serves two.
        const unsigned rest = sepMask & ~((4u << (2 * end)) - 1);
        const unsigned end2 = unsigned(__builtin_ctz(rest | 0x10000)) / 2;
        const unsigned first2 = end + 1;
        const unsigned wanted2 = ((1u << (2 * end2)) - 1) & ~((1u << (2 * first2)) - 1);
        if (rest != 0 && end2 > first2 && end2 - first2 <= 4 && (digitMask & wanted2) == wanted2 &&
            count + 1 < maxElements) {
            const __m128i sum2 = _mm_madd_epi16(digit,
                _mm_load_si128(reinterpret_cast<const __m128i*>(kWeights.lanes[first2][end2])));
            // Lanes 0 and 2: the two elements' values.
            __m128i both =
                _mm_add_epi32(_mm_unpacklo_epi64(sum, sum2), _mm_unpackhi_epi64(sum, sum2));
            both = _mm_add_epi32(both, _mm_shuffle_epi32(both, 0xB1));
            if (!take(unsigned(_mm_cvtsi128_si32(both))))
                break;
            pos += end + 1;
            ++count;
            if (!take(unsigned(_mm_cvtsi128_si32(_mm_srli_si128(both, 8)))))
                break;
            pos += end2 - end;
            ++count;
            continue;
        }
        __m128i one = _mm_add_epi32(sum, _mm_srli_si128(sum, 8));
        one = _mm_add_epi32(one, _mm_srli_si128(one, 4));
        if (!take(unsigned(_mm_cvtsi128_si32(one))))
            break;
        pos += end + 1;
        ++count;
    }
    elements = count;
    return pos;
}

} // namespace

size_t scanDirect(std::u16string_view text, size_t pos, char16_t separator, std::u16string& out,
    size_t maxElements, size_t& elements)
{
    return scanWith<true>(text, pos, separator, maxElements, elements, [&](unsigned value) {
        if (value < 256)
            out.push_back(kCharacters.characters[value]);
        return true;
    });
}

size_t scanTabled(std::u16string_view text, size_t pos, char16_t separator,
    const uint32_t* characters, std::u16string& out, size_t maxElements, size_t& elements)
{
    return scanWith<false>(text, pos, separator, maxElements, elements, [&](unsigned value) {
        const uint32_t entry = characters[value];
        if (entry == 0)
            return false;
        out.push_back(char16_t(entry));
        return true;
    });
}

#else

size_t scanDirect(
    std::u16string_view, size_t pos, char16_t, std::u16string&, size_t, size_t& elements)
{
    elements = 0;
    return pos;
}

size_t scanTabled(std::u16string_view, size_t pos, char16_t, const uint32_t*, std::u16string&,
    size_t, size_t& elements)
{
    elements = 0;
    return pos;
}

#endif

} // namespace decoder
