// Direct mode's inner loop for a one-character separator: short plain elements in bulk.
#include "core/decoder/DirectScan.h"

#include "core/decoder/CharacterConversion.h"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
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
