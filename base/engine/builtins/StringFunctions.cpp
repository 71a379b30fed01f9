// Built-in functions: the string family (Len, Mid, InStr, Replace, Split, Chr, Asc ...).
#include "base/engine/CaseMapping.h"
#include "base/engine/Coerce.h"
#include "base/engine/Error.h"
#include "base/engine/builtins/Builtins.h"

#include "base/codepage/Surrogates.h"
#include "base/codepage/Windows1252.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace script {
namespace {

using Args = std::span<const Value>;
using Text = std::u16string;
using TextView = std::u16string_view;

constexpr size_t npos = Text::npos;

// True when the call supplies argument i. In a call such as Split(text, , 3) the gap is a value of
// Type::Error, so it gets its default just like an argument cut off at the end.
bool given(Args args, size_t i) { return i < args.size() && !args[i].is(Type::Error); }

// The text of an argument: a String is read in place, anything else converted into `storage`.
Result<TextView> textOf(const Context& ctx, const Value& v, Text& storage)
{
    // The view borrows from `v` or from `storage`, so both must outlive it and stay unchanged.
    // That is why each caller declares its storage before the call and keeps it to the end of the
    // work.
    if (v.is(Type::String))
        return TextView(v.asString());
    auto t = toText(ctx, v);
    if (!t)
        return t.error();
    storage = std::move(t.value());
    return TextView(storage);
}

// Asks the evaluation's budget for a string of `length` characters before it is built.
Status reserveText(Context& ctx, uint64_t length)
{
    // The limit is tested first, so a length that could not be represented as a Long is refused
    // without being charged to the budget.
    if (length > uint64_t(std::numeric_limits<int32_t>::max()) || !ctx.spend(length))
        return raise(ErrorCode::OutOfStringSpace);
    return {};
}

// What an array item costs of the evaluation's budget: a fixed price, so that where a long
// evaluation fails never follows the layout of the value type.
constexpr uint64_t kArrayItemCost = 32;

// Every loop below that may run over a whole text goes through a Pacer, so that a cancel stops
// even one call over tens of millions of characters within milliseconds.

[[gnu::noinline]] void appendInPieces(Text& out, TextView s, Pacer& pacer)
{
    // When the pacer stops, the remaining pieces are left out and `out` is incomplete. Nothing is
    // returned to say so: callers test pacer.stopped() before they use the text.
    pacer.inPieces(
        s.size(), [&](size_t from, size_t to) { out.append(s.substr(from, to - from)); });
}

inline void appendPaced(Text& out, TextView s, Pacer& pacer)
{
    // Short texts are the common case inside loops and are appended in one go, then counted; only
    // a text longer than one stride is cut up.
    if (s.size() > Pacer::kStride)
        return appendInPieces(out, s, pacer);
    out.append(s);
    pacer.advance(s.size());
}

Text copyPaced(TextView s, Pacer& pacer)
{
    // The short path builds the copy directly. As with appendPaced, the result can be cut short by
    // a cancel, so it counts only after a test of pacer.stopped().
    if (s.size() <= Pacer::kStride) {
        pacer.advance(s.size());
        return Text(s);
    }
    Text out;
    out.reserve(s.size());
    appendPaced(out, s, pacer);
    return out;
}

// `text` in letter case `to`, mapped in pieces that never end between a lead and a trail
// surrogate.
Text inCase(TextView text, LetterCase to, Pacer& pacer)
{
    Text out;
    out.reserve(text.size());
    for (size_t from = 0; from < text.size() && !pacer.stopped();) {
        // Replace and Split cut the original text at positions found in the folded one, so their
        // offsets hold only while the mapping keeps every code unit at its place.
        size_t end = std::min(text.size(), from + size_t(Pacer::kStride));
        // A piece that would end on a lead surrogate takes one more unit, so that the pair is
        // mapped as one character. Since `end` is below the size here, the step stays within the
        // text.
        if (end < text.size() && codepage::isHighSurrogate(text[end - 1]))
            ++end;
        appendInCase(out, text.substr(from, end - from), to);
        pacer.advance(end - from);
        from = end;
    }
    return out;
}

// A searched-for text, found in linear time: a plain search for a long needle in a long text can
// take hours, and the text comes from whoever wrote the equation. In text mode both sides are
// case-folded first. Once the pacer stops, nothing more is found.
class Pattern {
public:
    // Without text mode the needle is only borrowed, so its text must outlive the pattern. The
    // pacer is shared with the caller, who learns from it whether a result of npos means "not
    // found" or "cancelled".
    Pattern(TextView needle, bool textMode, Pacer& pacer) : m_textMode(textMode), m_pacer(pacer)
    {
        if (textMode) {
            m_folded = inCase(needle, LetterCase::Folded, pacer);
            m_needle = m_folded;
        } else {
            m_needle = needle;
        }
        // Leaving m_fail empty is also the mark by which find and findLast choose the plain
        // search.
        if (m_needle.size() <= kShortNeedle)
            return;
        // The failure table of Knuth, Morris and Pratt: m_fail[i] is the length of the longest
        // proper prefix of the needle that also ends at i. For "aabaa" it would be 0, 1, 0, 1, 2.
        m_fail.assign(m_needle.size(), 0);
        // Entry 0 stays 0, as one character has no proper prefix but the empty one. Both counters
        // live outside the lambda, because the table is built across pieces and each piece goes on
        // where the last one stopped.
        size_t i = 1, k = 0;
        pacer.inPieces(m_needle.size(), [&](size_t, size_t to) {
            for (; i < to; ++i) {
                // The prefix cannot grow with this character, so the next shorter prefix that
                // still fits is tried. Those entries lie before i and are already filled in.
                while (k > 0 && m_needle[i] != m_needle[k])
                    k = m_fail[k - 1];
                if (m_needle[i] == m_needle[k])
                    ++k;
                m_fail[i] = k;
            }
        });
    }
    // In text mode m_needle points into this object's own m_folded, so a copy would keep a view
    // into the original.
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    size_t size() const { return m_needle.size(); }

    // The text to search in: folded into `storage` in text mode, as given otherwise.
    TextView prepare(TextView hay, Text& storage) const
    {
        // In text mode the needle is folded, so find and findLast give right answers only on a
        // text that came through here. The result may point into `storage`, which must live as
        // long as the search.
        if (!m_textMode)
            return hay;
        storage = inCase(hay, LetterCase::Folded, m_pacer);
        return storage;
    }

    // 0-based position of the first match at or after `from` in a prepared text; npos if none.
    size_t find(TextView hay, size_t from) const
    {
        const size_t n = m_needle.size();
        // An empty needle matches at `from` itself, as long as that is not beyond the end. A
        // filled failure table means a long needle, which goes to findFailing.
        if (n == 0 || !m_fail.empty())
            return n == 0 ? (from <= hay.size() ? from : npos) : findFailing(hay, from);
        // Window by window: each looks at the starts up to `last`.
        while (from < hay.size() && hay.size() - from >= n) {
            // The last start of this window. With a stride of 4, a needle of 3 and a text of 10,
            // the first window tries starts 0 to 3 and the second 4 to 7. The subtraction cannot
            // wrap, because the loop runs only while the needle still fits.
            const size_t last = std::min(hay.size() - n, from + size_t(Pacer::kStride) - 1);
            // The view ends at last + n, so a match that starts in the window is seen whole even
            // where it reaches past the next start. It begins at the start of the text, which
            // keeps `at` a position in the whole.
            const size_t at = TextView(hay.data(), last + n).find(m_needle, from);
            if (at != npos)
                return m_pacer.advance(at + 1 - from) ? at : npos;
            if (!m_pacer.advance(last + 1 - from))
                return npos;
            from = last + 1;
        }
        return npos;
    }

    // 0-based position of the last match in a prepared text; npos if none.
    size_t findLast(TextView hay) const
    {
        const size_t n = m_needle.size();
        // An empty needle matches last at the very end of the text.
        if (n == 0)
            return hay.size();
        if (!m_fail.empty())
            return findLastFailing(hay);
        if (hay.size() < n)
            return npos;
        // Window by window from the end: each looks at the starts from `first` to `last`.
        for (size_t last = hay.size() - n;;) {
            // With a stride of 4, a needle of 3 and a text of 10, the starts 4 to 7 are tried
            // first and then 0 to 3. A `last` below the stride makes this the final window,
            // starting at 0.
            const size_t first = last >= Pacer::kStride ? last + 1 - size_t(Pacer::kStride) : 0;
            const size_t at = hay.substr(first, last - first + n).rfind(m_needle);
            // The window is counted before its result is used, so a cancel wins over a match.
            if (!m_pacer.advance(last + 1 - first))
                return npos;
            if (at != npos)
                return first + at;
            if (first == 0)
                return npos;
            // `first` is above 0 here, because the line before has left the loop otherwise;
            // without that test the unsigned value would wrap.
            last = first - 1;
        }
    }

private:
    // Needles this short are searched plainly: their worst case stays linear.
    static constexpr size_t kShortNeedle = 16;

    // Takes the number of needle characters matched so far and the next character of the text, and
    // gives the new number. On a mismatch it falls back to shorter prefixes and does not move back
    // in the text, which keeps the search linear. `k` must be below the needle's size, so a caller
    // that goes on after a full match has to lower it first.
    size_t step(size_t k, char16_t c) const
    {
        while (k > 0 && c != m_needle[k])
            k = m_fail[k - 1];
        return c == m_needle[k] ? k + 1 : k;
    }

    size_t findFailing(TextView hay, size_t from) const
    {
        // `k` is carried from one stride to the next, so a match that crosses the border is found
        // as well.
        for (size_t i = from, k = 0; i < hay.size();) {
            const size_t start = i;
            const size_t end = std::min(hay.size(), i + size_t(Pacer::kStride));
            for (; i < end; ++i) {
                k = step(k, hay[i]);
                if (k == m_needle.size())
                    return m_pacer.advance(i + 1 - start) ? i + 1 - k : npos;
            }
            if (!m_pacer.advance(end - start))
                return npos;
        }
        return npos;
    }

    size_t findLastFailing(TextView hay) const
    {
        // The table works only forwards, so the whole text is read and each match overwrites the
        // one before it.
        size_t last = npos;
        size_t i = 0, k = 0;
        m_pacer.inPieces(hay.size(), [&](size_t, size_t to) {
            for (; i < to; ++i) {
                k = step(k, hay[i]);
                if (k == m_needle.size()) {
                    last = i + 1 - k;
                    // Falling back to the longest prefix that still fits, rather than to 0, also
                    // finds overlapping matches: in a run of 18 equal characters a needle of 17 of
                    // them matches at 0 and at 1, and 1 is the answer.
                    k = m_fail[k - 1];
                }
            }
        });
        // A scan that was cut short may have missed a later match, so what it found does not
        // count.
        return m_pacer.stopped() ? npos : last;
    }

    bool m_textMode;
    Pacer& m_pacer;
    Text m_folded;
    // What is compared: a view of m_folded in text mode, of the caller's text otherwise.
    TextView m_needle;
    std::vector<size_t> m_fail;
};

// The B functions see a string as its bytes, low byte first. A byte string is held here as one
// code unit per byte; turning it back pairs the bytes, and an odd last byte becomes a character
// of its own.
Text bytesOf(TextView s, Pacer& pacer)
{
    Text bytes;
    bytes.reserve(s.size() * 2);
    pacer.inPieces(s.size(), [&](size_t from, size_t to) {
        for (char16_t c : s.substr(from, to - from)) {
            // "A" gives 41 00 and the euro sign (U+20AC) gives AC 20, so a position in the result
            // is a position in bytes.
            bytes.push_back(char16_t(c & 0xFF));
            bytes.push_back(char16_t(c >> 8));
        }
    });
    return bytes;
}

// The string made of bytes [first, first + count) of `s`; the range lies within its bytes.
Text byteRange(TextView s, size_t first, size_t count, Pacer& pacer)
{
    // Byte i lies in unit i / 2, the low half for an even i and the high half for an odd one.
    auto byteAt = [&](size_t i) { return char16_t((s[i / 2] >> (i % 2 * 8)) & 0xFF); };
    Text out;
    out.reserve((count + 1) / 2);
    const size_t end = first + count;
    size_t i = first;
    // The pieces are counted in output characters, two bytes each, hence to * 2 in the bound.
    // Bytes 1 to 3 of "AB" (41 00 42 00) pair up as U+4200, and the odd last byte, with 0 as its
    // high half, becomes U+0000.
    pacer.inPieces((count + 1) / 2, [&](size_t, size_t to) {
        for (; i < end && i < first + to * 2; i += 2) {
            const char16_t high = i + 1 < end ? byteAt(i + 1) : 0;
            out.push_back(char16_t(byteAt(i) | (high << 8)));
        }
    });
    return out;
}

Value longValue(size_t n) { return Value::longValue(int32_t(n)); }

// The first character of a non-empty text; the rows refuse Null.
Result<char16_t> firstCharacter(const Context& ctx, const Value& v)
{
    // The storage may be local, because a single character is returned by value and no view leaves
    // the function. A number goes through its text, so Asc(12) reads "1" and gives 49.
    Text storage;
    auto s = textOf(ctx, v, storage);
    if (!s)
        return s.error();
    if (s.value().empty())
        return raise(ErrorCode::InvalidCall);
    return s.value()[0];
}

Result<Value> ascFn(Context& ctx, Args args)
{
    auto c = firstCharacter(ctx, args[0]);
    if (!c)
        return c.error();
    // A character that Windows-1252 lacks counts as a question mark, 63; the euro sign has a place
    // there and gives 128.
    const uint8_t byte = codepage::unicodeToWindows1252(c.value()).value_or(uint8_t('?'));
    return Value::integer(int16_t(byte));
}

Result<Value> ascBFn(Context& ctx, Args args)
{
    auto c = firstCharacter(ctx, args[0]);
    if (!c)
        return c.error();
    // The low byte alone: the euro sign, U+20AC, gives 172.
    return Value::integer(int16_t(c.value() & 0xFF));
}

Result<Value> ascWFn(Context& ctx, Args args)
{
    auto c = firstCharacter(ctx, args[0]);
    if (!c)
        return c.error();
    // The 16 bits are read as a signed Integer, so characters from U+8000 up come out negative:
    // U+FFFD gives -3. ChrW accepts such codes, which makes the way back work.
    return Value::integer(int16_t(c.value()));
}

// The code's row has checked that it is a whole number.
Result<Value> characterOf(Context& ctx, Args args, int32_t low, int32_t high, bool ansi)
{
    const int32_t code = checkedWhole(ctx, args, 0, 0);
    // The range must hold before the casts below, which would otherwise quietly drop the upper
    // bits of the code.
    if (code < low || code > high)
        return raise(ErrorCode::InvalidCall);
    // Chr reads the code as Windows-1252, so 128 is the euro sign, while ChrB and ChrW take it as
    // the code unit. For ChrW, -3 and 65533 are the same character.
    const char16_t c =
        ansi ? codepage::windows1252ToUnicode(uint8_t(code)) : char16_t(uint16_t(code));
    return Value::string(Text(1, c));
}

Result<Value> chrFn(Context& ctx, Args args) { return characterOf(ctx, args, 0, 255, true); }
Result<Value> chrBFn(Context& ctx, Args args) { return characterOf(ctx, args, 0, 255, false); }
Result<Value> chrWFn(Context& ctx, Args args)
{
    return characterOf(ctx, args, -32768, 65535, false);
}

template <size_t UnitsPerCharacter>
Result<Value> lengthOf(Context& ctx, Args args)
{
    Text storage;
    auto s = textOf(ctx, args[0], storage);
    if (!s)
        return s.error();
    // LenB counts two bytes for each code unit, so "abc" has 6.
    return longValue(s.value().size() * UnitsPerCharacter);
}

enum class Side { Left, Right };

template <Side side, bool Bytes>
Result<Value> endPart(Context& ctx, Args args)
{
    // The cast needs a length that is not negative; the row's Length check comes before this body.
    const auto n = size_t(checkedWhole(ctx, args, 1, 0));
    Text storage;
    auto s = textOf(ctx, args[0], storage);
    if (!s)
        return s.error();
    const TextView text = s.value();
    const size_t units = Bytes ? text.size() * 2 : text.size();
    // A length beyond the text means the whole text, and the subtraction below cannot wrap.
    // RightB("AB", 3) has 4 units, keeps 3 and starts at byte 1.
    const size_t keep = std::min(units, n);
    const size_t from = side == Side::Left ? 0 : units - keep;
    Pacer pacer(ctx);
    Text part =
        Bytes ? byteRange(text, from, keep, pacer) : copyPaced(text.substr(from, keep), pacer);
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::string(std::move(part));
}

template <bool Bytes>
Result<Value> midFn(Context& ctx, Args args)
{
    const auto start = size_t(checkedWhole(ctx, args, 1, 1));
    // -1 stands for a length that was not given and becomes npos, which the minimum below cuts
    // down to the rest of the text.
    const int32_t wanted = checkedWhole(ctx, args, 2, -1);
    const size_t length = wanted < 0 ? npos : size_t(wanted);
    Text storage;
    auto s = textOf(ctx, args[0], storage);
    if (!s)
        return s.error();
    const TextView text = s.value();
    const size_t units = Bytes ? text.size() * 2 : text.size();
    // The start counts from 1, so a 0 would wrap here; the row's Start check comes first.
    // Mid("hello", 4, 5) starts at 3 and takes min(5, 2) characters, "lo".
    const size_t from = start - 1;
    // Must come before the count, where units - from would wrap for a start beyond the text.
    if (from >= units)
        return Value::string(Text());
    const size_t count = std::min(length, units - from);
    Pacer pacer(ctx);
    Text part =
        Bytes ? byteRange(text, from, count, pacer) : copyPaced(text.substr(from, count), pacer);
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::string(std::move(part));
}

enum class TrimEnds { Leading, Trailing, Both };

template <TrimEnds ends>
Result<Value> trimFn(Context& ctx, Args args)
{
    Text storage;
    auto s = textOf(ctx, args[0], storage);
    if (!s)
        return s.error();
    TextView view = s.value();
    Pacer pacer(ctx);
    // Only the space character: tabs and line breaks stay.
    if (ends != TrimEnds::Trailing) {
        size_t first = 0;
        // A cancel ends the loop as if the spaces had run out. The view is then wrong, but the
        // test of pacer.stopped() below discards it.
        while (first < view.size() && view[first] == u' ' && pacer.advance(1))
            ++first;
        view.remove_prefix(first);
    }
    if (ends != TrimEnds::Leading) {
        // Works on what the first loop has left, so a text of spaces alone is already empty here
        // and the loop does not run.
        size_t end = view.size();
        while (end > 0 && view[end - 1] == u' ' && pacer.advance(1))
            --end;
        view = view.substr(0, end);
    }
    Text trimmed = copyPaced(view, pacer);
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::string(std::move(trimmed));
}

// InStr([start, ]string1, string2[, compare]): the start comes first only when three or four
// arguments are given.
template <bool Bytes>
Result<Value> inStrFn(Context& ctx, Args args)
{
    // The compare argument is looked for at index 3 in either case, so it can be given only
    // together with a start.
    const bool hasStart = args.size() >= 3;
    const int64_t start = hasStart ? checkedWhole(ctx, args, 0, 1) : 1;
    const bool textMode = checkedWhole(ctx, args, 3, 0) == 1;
    const Value& first = args[hasStart ? 1 : 0];
    const Value& second = args[hasStart ? 2 : 1];
    Text hayStorage, needleStorage;
    auto hay = textOf(ctx, first, hayStorage);
    if (!hay)
        return hay.error();
    auto needle = textOf(ctx, second, needleStorage);
    if (!needle)
        return needle.error();
    Pacer pacer(ctx);
    if (Bytes) {
        // The argument is read to its end before the assignment replaces the storage it may point
        // into. After that `hay` and `needle` may no longer be valid, which is why h and n below
        // look at the storages instead.
        hayStorage = bytesOf(hay.value(), pacer);
        needleStorage = bytesOf(needle.value(), pacer);
        if (pacer.stopped())
            return Pacer::cancelled();
    }
    const TextView h = Bytes ? TextView(hayStorage) : hay.value();
    const TextView n = Bytes ? TextView(needleStorage) : needle.value();
    // A start beyond the text finds nothing, not even an empty text.
    if (h.empty() || size_t(start) > h.size())
        return Value::longValue(0);
    // An empty text is found right where the search starts: InStr("abc", "") is 1.
    if (n.empty())
        return Value::longValue(int32_t(start));
    const Pattern pattern(n, textMode, pacer);
    Text folded;
    // From a start counted from 1 to a position counted from 0, and back again in the return
    // below: InStr(2, "abcabc", "a") searches from 1, finds 3 and returns 4.
    const size_t at = pattern.find(pattern.prepare(h, folded), size_t(start) - 1);
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::longValue(at == npos ? 0 : int32_t(at + 1));
}

// InStrRev(string1, string2[, start[, compare]]): the match must end at or before start.
Result<Value> inStrRevFn(Context& ctx, Args args)
{
    int64_t start = checkedWhole(ctx, args, 2, -1);
    const bool textMode = checkedWhole(ctx, args, 3, 0) == 1;
    Text hayStorage, needleStorage;
    auto hay = textOf(ctx, args[0], hayStorage);
    if (!hay)
        return hay.error();
    auto needle = textOf(ctx, args[1], needleStorage);
    if (!needle)
        return needle.error();
    const TextView h = hay.value();
    const TextView n = needle.value();
    // The order of these tests settles the edge cases: an empty string1 gives 0 even when string2
    // is empty too, and an empty string2 gives the start before that is compared with the length.
    if (h.empty())
        return Value::longValue(0);
    if (start == -1)
        start = int64_t(h.size());
    if (n.empty())
        return Value::longValue(int32_t(start));
    if (size_t(start) > h.size())
        return Value::longValue(0);
    // Cutting the text at the start keeps each match wholly before it: InStrRev("abcabc", "bc", 5)
    // searches "abcab" and returns 2, as the second "bc" ends at 6.
    const TextView within = h.substr(0, size_t(start));
    Pacer pacer(ctx);
    const Pattern pattern(n, textMode, pacer);
    Text folded;
    const size_t at = pattern.findLast(pattern.prepare(within, folded));
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::longValue(at == npos ? 0 : int32_t(at + 1));
}

Result<Value> strCompFn(Context& ctx, Args args)
{
    const bool textMode = checkedWhole(ctx, args, 2, 0) == 1;
    Text aStorage, bStorage;
    auto a = textOf(ctx, args[0], aStorage);
    if (!a)
        return a.error();
    auto b = textOf(ctx, args[1], bStorage);
    if (!b)
        return b.error();
    Pacer pacer(ctx);
    Text aFolded, bFolded;
    TextView x = a.value(), y = b.value();
    // The views move to the folded copies, which are declared outside this block so that they live
    // through the comparison.
    if (textMode) {
        aFolded = inCase(x, LetterCase::Folded, pacer);
        bFolded = inCase(y, LetterCase::Folded, pacer);
        x = aFolded;
        y = bFolded;
    }
    int order = 0;
    pacer.inPieces(std::min(x.size(), y.size()), [&](size_t from, size_t to) {
        // The first piece that differs decides, and the later ones are passed over. Code units are
        // compared, so without text mode "a" (61) comes after "B" (42).
        if (order == 0)
            order = x.substr(from, to - from).compare(y.substr(from, to - from));
    });
    if (pacer.stopped())
        return Pacer::cancelled();
    // Equal over their common length, so the shorter text comes first: "ab" before "abc".
    if (order == 0)
        order = x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
    // compare may return any positive or negative number, while the language promises -1, 0 or 1.
    return Value::integer(int16_t(order < 0 ? -1 : order > 0 ? 1 : 0));
}

// `count` times `c`, the text reserved by the caller.
Result<Value> repeated(Context& ctx, size_t count, char16_t c)
{
    Pacer pacer(ctx);
    Text out;
    out.reserve(count);
    pacer.inPieces(count, [&](size_t from, size_t to) { out.append(to - from, c); });
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::string(std::move(out));
}

Result<Value> spaceFn(Context& ctx, Args args)
{
    const auto n = uint64_t(checkedWhole(ctx, args, 0, 0));
    // The budget is asked before `repeated` reserves its memory, so a huge count fails here as an
    // error of the language.
    if (Status reserved = reserveText(ctx, n); !reserved)
        return reserved.error();
    return repeated(ctx, size_t(n), u' ');
}

// String(number, character): a character code is taken modulo 256 and read as Chr reads it.
Result<Value> stringFn(Context& ctx, Args args)
{
    auto n = toLong(ctx, args[0]);
    if (!n)
        return n.error();
    // Tested before the count is cast to an unsigned type, where -1 would turn into an enormous
    // length.
    if (n.value() < 0)
        return raise(ErrorCode::InvalidCall);
    char16_t c;
    if (args[1].is(Type::String)) {
        if (args[1].asString().empty())
            return raise(ErrorCode::InvalidCall);
        c = args[1].asString()[0];
    } else {
        auto code = toLong(ctx, args[1]);
        if (!code)
            return code.error();
        // In C++ the remainder keeps the sign, so 256 is added and the remainder taken again: -1
        // gives 255, and 321 gives 65, an "A".
        c = codepage::windows1252ToUnicode(uint8_t(((code.value() % 256) + 256) % 256));
    }
    if (Status reserved = reserveText(ctx, uint64_t(n.value())); !reserved)
        return reserved.error();
    return repeated(ctx, size_t(n.value()), c);
}

Result<Value> strReverseFn(Context& ctx, Args args)
{
    Text storage;
    auto s = textOf(ctx, args[0], storage);
    if (!s)
        return s.error();
    const TextView text = s.value();
    Pacer pacer(ctx);
    Text reversed;
    reversed.reserve(text.size());
    pacer.inPieces(text.size(), [&](size_t from, size_t to) {
        // Each piece is taken from the end of the text and reversed in place behind what is
        // already done. With pieces of two, "abcd" first gives "dc", then "ab" is appended and
        // turned, which makes "dcba".
        reversed.append(text.substr(text.size() - to, to - from));
        std::reverse(reversed.begin() + ptrdiff_t(from), reversed.end());
    });
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::string(std::move(reversed));
}

template <LetterCase to>
Result<Value> caseFn(Context& ctx, Args args)
{
    Text storage;
    auto s = textOf(ctx, args[0], storage);
    if (!s)
        return s.error();
    Pacer pacer(ctx);
    Text mapped = inCase(s.value(), to, pacer);
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::string(std::move(mapped));
}

// Replace(expression, find, replacewith[, start[, count[, compare]]]): the result begins at start.
Result<Value> replaceFn(Context& ctx, Args args)
{
    const int64_t start = checkedWhole(ctx, args, 3, 1);
    // -1 stands for no limit. Text mode changes only how matches are found; what is kept is copied
    // from the original.
    const int64_t count = checkedWhole(ctx, args, 4, -1);
    const bool textMode = checkedWhole(ctx, args, 5, 0) == 1;
    Text expressionStorage, findStorage, replacementStorage;
    auto expression = textOf(ctx, args[0], expressionStorage);
    if (!expression)
        return expression.error();
    auto find = textOf(ctx, args[1], findStorage);
    if (!find)
        return find.error();
    auto replacement = textOf(ctx, args[2], replacementStorage);
    if (!replacement)
        return replacement.error();

    const TextView whole = expression.value();
    // This also catches an empty expression, since the start is at least 1. Past this point `rest`
    // has at least one character.
    if (size_t(start) > whole.size())
        return Value::string(Text());
    const TextView rest = whole.substr(size_t(start) - 1);
    const TextView f = find.value();
    const TextView r = replacement.value();
    Pacer pacer(ctx);
    // Nothing can be replaced, but the result still begins at the start: Replace("abcd", "", "x",
    // 3) is "cd".
    if (f.empty() || count == 0) {
        Text copy = copyPaced(rest, pacer);
        if (pacer.stopped())
            return Pacer::cancelled();
        return Value::string(std::move(copy));
    }

    const Pattern pattern(f, textMode, pacer);
    Text folded;
    const TextView hay = pattern.prepare(rest, folded);
    // Counted first, so that the length is charged before anything is built.
    auto forEachMatch = [&](auto&& onMatch) {
        // Runs twice, once to count and once to build, and must visit the same matches both times,
        // or the length charged would not be the length built. The search goes on behind each
        // match, so matches do not overlap: "aa" is found in "aaaa" at 0 and 2.
        int64_t found = 0;
        for (size_t at = pattern.find(hay, 0); at != npos && (count < 0 || found < count);
             at = pattern.find(hay, at + f.size())) {
            onMatch(at);
            ++found;
        }
    };
    uint64_t matches = 0;
    forEachMatch([&](size_t) { ++matches; });
    if (pacer.stopped())
        return Pacer::cancelled();
    // The additions come first so that the unsigned value cannot drop below zero: matches do not
    // overlap, so together they are no longer than `rest`. Replacing "aa" by "b" in "aaaa" gives 4
    // + 2 - 4 = 2.
    const uint64_t length = rest.size() + matches * uint64_t(r.size()) - matches * f.size();
    if (Status reserved = reserveText(ctx, length); !reserved)
        return reserved.error();
    Text out;
    out.reserve(size_t(length));
    size_t copied = 0;
    forEachMatch([&](size_t at) {
        // The search that found `at` has paced the gap before it, unless it is long to copy.
        const TextView gap = rest.substr(copied, at - copied);
        if (gap.size() > Pacer::kStride)
            appendPaced(out, gap, pacer);
        else
            out.append(gap);
        // The replacement is paced for itself, because many matches of a short text can build a
        // result far longer than what was searched.
        appendPaced(out, r, pacer);
        copied = at + f.size();
    });
    // What follows the last match, or the whole of `rest` when there was none.
    appendPaced(out, rest.substr(copied), pacer);
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::string(std::move(out));
}

Result<Value> splitFn(Context& ctx, Args args)
{
    Text delimiterStorage;
    TextView delimiter = u" ";
    if (given(args, 1)) {
        auto d = textOf(ctx, args[1], delimiterStorage);
        if (!d)
            return d.error();
        delimiter = d.value();
    }
    const int64_t count = checkedWhole(ctx, args, 2, -1);
    const bool textMode = checkedWhole(ctx, args, 3, 0) == 1;
    Text expressionStorage;
    auto expression = textOf(ctx, args[0], expressionStorage);
    if (!expression)
        return expression.error();
    const TextView whole = expression.value();
    // The result is an array with no items, whose UBound is -1, and not one with a single empty
    // text.
    if (whole.empty() || count == 0)
        return Value::array({});
    Pacer pacer(ctx);
    // With no delimiter to cut at, the whole text is the one item. This must be settled before the
    // loop below, where an empty match would not move `from` forward.
    if (delimiter.empty()) {
        Text copy = copyPaced(whole, pacer);
        if (pacer.stopped())
            return Pacer::cancelled();
        return Value::array({Value::string(std::move(copy))});
    }

    const Pattern pattern(delimiter, textMode, pacer);
    Text folded;
    const TextView hay = pattern.prepare(whole, folded);
    // The pieces are counted first and charged as array items before any is built.
    auto forEachPiece = [&](auto&& onPiece) {
        int64_t pieces = 0;
        size_t from = 0;
        // The limit counts pieces, so it allows one cut fewer: Split("a,b,c,d", ",", 3) cuts twice
        // and leaves "c,d" whole. A count of 1 makes no search at all.
        for (; count < 0 || pieces + 1 < count; ++pieces) {
            const size_t at = pattern.find(hay, from);
            if (at == npos)
                break;
            onPiece(from, at);
            from = at + delimiter.size();
        }
        // The last piece runs to the end and is reported even when it is empty, so "a," gives "a"
        // and "".
        onPiece(from, whole.size());
    };
    uint64_t pieces = 0;
    forEachPiece([&](size_t, size_t) { ++pieces; });
    if (pacer.stopped())
        return Pacer::cancelled();
    // The characters are charged once and each piece at its fixed price, so a text made of
    // delimiters alone pays for its many empty items.
    if (!ctx.spend(whole.size() + pieces * kArrayItemCost))
        return raise(ErrorCode::OutOfMemory);
    Array items;
    items.reserve(size_t(pieces));
    forEachPiece([&](size_t from, size_t to) {
        // The search that ended the piece has paced it, unless it is long to copy.
        const TextView piece = whole.substr(from, to - from);
        // Cut from the original text, so the pieces keep their letter case in text mode too.
        items.push_back(
            Value::string(piece.size() > Pacer::kStride ? copyPaced(piece, pacer) : Text(piece)));
        pacer.advance(1);
    });
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::array(std::move(items));
}

Result<Value> joinFn(Context& ctx, Args args)
{
    Text delimiterStorage;
    TextView delimiter = u" ";
    if (given(args, 1)) {
        auto d = textOf(ctx, args[1], delimiterStorage);
        if (!d)
            return d.error();
        delimiter = d.value();
    }
    const Array& items = args[0].asArray();
    // The items are first gathered as views and their lengths summed, so that the budget can be
    // asked before the result is built. A String item is viewed inside the array itself.
    std::vector<TextView> texts;
    texts.reserve(items.size());
    std::deque<Text> converted; // a deque, so that the views into it stay valid
    uint64_t length = 0;
    Pacer pacer(ctx);
    for (const Value& item : items) {
        if (!pacer.advance(1))
            return Pacer::cancelled();
        if (item.is(Type::Null))
            return raise(ErrorCode::TypeMismatch);
        Text storage;
        auto t = textOf(ctx, item, storage);
        if (!t)
            return t.error();
        TextView text = t.value();
        // The view is taken anew from the moved text: a short string keeps its characters inside
        // the object, so a view of `storage` would not survive the move.
        if (!item.is(Type::String))
            text = converted.emplace_back(std::move(storage));
        length += text.size();
        texts.push_back(text);
    }
    // One delimiter fewer than items; the test keeps size() - 1 from wrapping for an empty array.
    // Joining 1 and "b" with "-" needs 2 + 1 characters.
    if (!texts.empty())
        length += uint64_t(delimiter.size()) * (texts.size() - 1);
    if (Status reserved = reserveText(ctx, length); !reserved)
        return reserved.error();
    Text out;
    out.reserve(size_t(length));
    for (size_t i = 0; i < texts.size() && pacer.advance(1); ++i) {
        if (i > 0)
            appendPaced(out, delimiter, pacer);
        appendPaced(out, texts[i], pacer);
    }
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::string(std::move(out));
}

Result<Value> filterFn(Context& ctx, Args args)
{
    Text valueStorage;
    auto value = textOf(ctx, args[1], valueStorage);
    if (!value)
        return value.error();
    // Without a third argument the matching items are kept; False keeps the others.
    const bool include = !given(args, 2) || checked(toBoolean(ctx, args[2]));
    const bool textMode = checkedWhole(ctx, args, 3, 0) == 1;
    Pacer pacer(ctx);
    // Built once for the whole array, so the value is folded and its table made a single time. An
    // empty value is found in every item.
    const Pattern pattern(value.value(), textMode, pacer);
    Array kept;
    for (const Value& item : args[0].asArray()) {
        if (!pacer.advance(1))
            break;
        Text storage;
        auto t = textOf(ctx, item, storage);
        if (!t)
            return t.error();
        Text folded;
        const bool found = pattern.find(pattern.prepare(t.value(), folded), 0) != npos;
        // After a cancel the search reports npos, which would pass for a real "not found" when the
        // others are wanted, so the pacer is asked first.
        if (!pacer.stopped() && found == include)
            kept.push_back(Value::string(copyPaced(t.value(), pacer)));
    }
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::array(std::move(kept));
}

bool passesUnescaped(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
        TextView(u"@*_+-./").find(c) != npos;
}

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

Result<Value> escapeFn(Context& ctx, Args args)
{
    Text storage;
    auto s = textOf(ctx, args[0], storage);
    if (!s)
        return s.error();
    const TextView in = s.value();
    Pacer pacer(ctx);
    uint64_t length = 0;
    pacer.inPieces(in.size(), [&](size_t from, size_t to) {
        for (char16_t c : in.substr(from, to - from))
            length += passesUnescaped(c) ? 1 : c < 256 ? 3 : 6;
    });
    if (pacer.stopped())
        return Pacer::cancelled();
    if (Status reserved = reserveText(ctx, length); !reserved)
        return reserved.error();
    Text out;
    out.reserve(size_t(length));
    pacer.inPieces(in.size(), [&](size_t from, size_t to) {
        for (char16_t c : in.substr(from, to - from)) {
            if (passesUnescaped(c)) {
                out.push_back(c);
            } else if (c < 256) {
                out.append({u'%', kHexDigits[c >> 4], kHexDigits[c & 0xF]});
            } else {
                out.append({u'%', u'u', kHexDigits[c >> 12], kHexDigits[(c >> 8) & 0xF],
                    kHexDigits[(c >> 4) & 0xF], kHexDigits[c & 0xF]});
            }
        }
    });
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::string(std::move(out));
}

// Both letter cases are read, though escapeFn writes capitals; -1 marks a character that is no
// digit.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// The code of `digits` hexadecimal digits at `at`, or -1 when they are not all there.
int32_t hexAt(TextView s, size_t at, size_t digits)
{
    // A % near the end of the text leaves too few characters; without this test the loop would
    // read past them. Four digits give at most 65535, so -1 cannot be mistaken for a code.
    if (at + digits > s.size())
        return -1;
    int32_t code = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int d = hexValue(s[at + i]);
        if (d < 0)
            return -1;
        code = code * 16 + d;
    }
    return code;
}

// A % that starts no complete escape stays as it is.
Result<Value> unescapeFn(Context& ctx, Args args)
{
    Text storage;
    auto s = textOf(ctx, args[0], storage);
    if (!s)
        return s.error();
    const TextView in = s.value();
    Pacer pacer(ctx);
    Text out;
    out.reserve(in.size());
    // Kept outside the lambda because an escape may reach over the end of a piece: the next piece
    // then goes on behind it instead of reading its digits again as plain text.
    size_t i = 0;
    pacer.inPieces(in.size(), [&](size_t, size_t to) {
        for (; i < to; ++i) {
            if (in[i] == u'%') {
                // With a "u" after the %, only the long form is tried. If its four digits are not
                // all there, control falls to the end of the loop, the % is copied and the rest
                // follows as plain text.
                if (i + 1 < in.size() && in[i + 1] == u'u') {
                    if (const int32_t code = hexAt(in, i + 2, 4); code >= 0) {
                        out.push_back(char16_t(code));
                        // Five here and one from the loop step make the six characters of %u20AC.
                        i += 5;
                        continue;
                    }
                } else if (const int32_t code = hexAt(in, i + 1, 2); code >= 0) {
                    out.push_back(char16_t(code));
                    // Likewise two and one for the three characters of %41, which gives "A".
                    i += 2;
                    continue;
                }
            }
            out.push_back(in[i]);
        }
    });
    if (pacer.stopped())
        return Pacer::cancelled();
    return Value::string(std::move(out));
}

using enum ArgKind;

// A text argument: Null is error 94, a value with no text (an array) a type mismatch.
constexpr ArgCheck kText(uint8_t arg) { return {arg, Accepted, 0, 255, acceptsText}; }

// InStr's start is optional and first: the texts are arguments 1 and 2 with it, 0 and 1 without.
constexpr ArgChecks kInStrChecks = {{{0, Start, 3}, {3, Compare}, {1, NullIsNull, 3},
    {2, NullIsNull, 3}, {0, NullIsNull, 0, 2}, {1, NullIsNull, 0, 2}}};

// After the checks of each row, the body makes its own, on values the row has let through.
constexpr Builtin kStringBuiltins[] = {
    {u"Asc", 1, 1, ascFn, {{{0, NotNull}}}},
    {u"AscB", 1, 1, ascBFn, {{{0, NotNull}}}},
    {u"AscW", 1, 1, ascWFn, {{{0, NotNull}}}},
    {u"Chr", 1, 1, chrFn, {{{0, Whole}}}},
    {u"ChrB", 1, 1, chrBFn, {{{0, Whole}}}},
    {u"ChrW", 1, 1, chrWFn, {{{0, Whole}}}},
    {u"Escape", 1, 1, escapeFn, {{{0, NullIsNull}}}},
    {u"Filter", 2, 4, filterFn,
        {{{0, NotNull}, {0, Accepted, 0, 255, acceptsArray}, kText(1),
            {2, Accepted, 0, 255, acceptsBoolean}, {3, Compare}}}},
    {u"InStr", 2, 4, inStrFn<false>, kInStrChecks},
    {u"InStrB", 2, 4, inStrFn<true>, kInStrChecks},
    {u"InStrRev", 2, 4, inStrRevFn,
        {{{2, StartOrLast}, {3, Compare}, {0, NotNull, 4}, {1, NotNull, 4}, {0, NullIsNull},
            {1, NullIsNull}}}},
    {u"Join", 1, 2, joinFn, {{{0, NotNull}, {1, NotNull}, {0, Accepted, 0, 255, acceptsArray}}}},
    {u"LCase", 1, 1, caseFn<LetterCase::Lower>, {{{0, NullIsNull}}}},
    {u"Left", 2, 2, endPart<Side::Left, false>, {{{1, Length}, {0, NullIsNull}}}},
    {u"LeftB", 2, 2, endPart<Side::Left, true>, {{{1, Length}, {0, NullIsNull}}}},
    {u"Len", 1, 1, lengthOf<1>, {{{0, NullIsNull}}}},
    {u"LenB", 1, 1, lengthOf<2>, {{{0, NullIsNull}}}},
    {u"LTrim", 1, 1, trimFn<TrimEnds::Leading>, {{{0, NullIsNull}}}},
    {u"Mid", 2, 3, midFn<false>, {{{1, NotNull}, {2, Length}, {1, Start}, {0, NullIsNull}}}},
    {u"MidB", 2, 3, midFn<true>, {{{1, NotNull}, {2, Length}, {1, Start}, {0, NullIsNull}}}},
    {u"Replace", 3, 6, replaceFn,
        {{{3, Start}, {4, Count}, {5, Compare}, kText(0), kText(1), kText(2)}}},
    {u"Right", 2, 2, endPart<Side::Right, false>, {{{1, Length}, {0, NullIsNull}}}},
    {u"RightB", 2, 2, endPart<Side::Right, true>, {{{1, Length}, {0, NullIsNull}}}},
    {u"RTrim", 1, 1, trimFn<TrimEnds::Trailing>, {{{0, NullIsNull}}}},
    {u"Space", 1, 1, spaceFn, {{{0, Length}}}},
    {u"Split", 1, 4, splitFn, {{kText(1), {2, Count}, {3, Compare}, kText(0)}}},
    {u"StrComp", 2, 3, strCompFn, {{{2, Compare}, {0, NullIsNull}, {1, NullIsNull}}}},
    {u"String", 2, 2, stringFn, {{{0, NullIsNull}, {1, NullIsNull}}}},
    {u"StrReverse", 1, 1, strReverseFn, {{{0, NotNull}}}},
    {u"Trim", 1, 1, trimFn<TrimEnds::Both>, {{{0, NullIsNull}}}},
    {u"UCase", 1, 1, caseFn<LetterCase::Upper>, {{{0, NullIsNull}}}},
    {u"Unescape", 1, 1, unescapeFn, {{{0, NullIsNull}}}},
};

} // namespace

// The table is a constant, so the span stays valid as long as the program runs. The bodies expect
// the checks of their rows to have run: endPart casts its length to an unsigned type, and midFn
// takes 1 off its start, without testing either again.
std::span<const Builtin> stringBuiltins() { return kStringBuiltins; }

} // namespace script
