// The digits of a number, decimal or after &H and &O: the one scanner that the lexer, the text to
// number conversion, a compiled slot's literal and the decoder's plain elements all read with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace script {

constexpr bool isDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Where a run of digits ends and the value it spells.
struct DigitRun {
    size_t end = 0;
    uint64_t value = 0;
};

// The decimal digits from `pos` on, at most `limit` of them (19 fit 64 bits).
constexpr DigitRun scanDecimal(std::u16string_view text, size_t pos, size_t limit = 19)
{
    DigitRun run{pos, 0};
    const size_t stop = text.size() - pos > limit ? pos + limit : text.size();
    while (run.end < stop && isDecimalDigit(text[run.end]))
        run.value = run.value * 10 + uint64_t(text[run.end++] - u'0');
    return run;
}

// The value of `c` as a digit of radix 16 or 8, or -1.
constexpr int radixDigit(char16_t c, int radix)
{
    int d = -1;
    if (isDecimalDigit(c))
        d = c - u'0';
    else if (radix == 16 && (c | 0x20) >= u'a' && (c | 0x20) <= u'f')
        d = (c | 0x20) - u'a' + 10;
    return d < radix ? d : -1;
}

// The largest pattern of &H or &O digits a number holds.
inline constexpr uint64_t kLargestRadixPattern = 0xFFFFFFFF;

// The digits of radix 16 or 8 from `pos` on, every one of them; past 64 bits the value stays at
// UINT64_MAX.
constexpr DigitRun scanRadix(std::u16string_view text, size_t pos, int radix)
{
    DigitRun run{pos, 0};
    for (int d; run.end < text.size() && (d = radixDigit(text[run.end], radix)) >= 0; ++run.end) {
        if (run.value > (UINT64_MAX - uint64_t(d)) / uint64_t(radix))
            run.value = UINT64_MAX;
        else
            run.value = run.value * uint64_t(radix) + uint64_t(d);
    }
    return run;
}

// A pattern of at most 32 bits in two's complement: one that fits 16 bits as 16 (&HFFFF is -1),
// any other as 32 (&HFFFFFFFF is -1 too).
constexpr int32_t radixPattern(uint64_t pattern)
{
    return pattern <= 0xFFFF ? int32_t(int16_t(uint16_t(pattern))) : int32_t(uint32_t(pattern));
}

} // namespace script
