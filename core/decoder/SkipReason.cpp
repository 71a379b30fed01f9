// What the window's list of skipped elements and tessolin-decode --report say about each one.
#include "core/decoder/SkipReason.h"

#include "core/decoder/VisibleText.h"

namespace decoder {
namespace {

// Words the messages for elements that gave no character, and the count of them. skipLine joins an
// element's index, its shown start and the text from skipReason, while skipSummary works from the
// stream's totals alone.
template <class Integer>
std::u16string number(Integer n)
{
    std::u16string out;
    for (char c : std::to_string(n))
        out.push_back(char16_t(c));
    return out;
}

} // namespace

std::u16string skipReason(const SkippedElement& skipped, CodeRange range)
{
    switch (skipped.status) {
    case ElementStatus::NotANumber: return u"not a number";
    case ElementStatus::OutOfRange:
        return range == CodeRange::Unicode ? u"not a Unicode scalar value" : u"outside 0 to 255";
    case ElementStatus::EngineError: {
        std::u16string text = u"error " + number(skipped.errorNumber);
        if (!skipped.errorDescription.empty())
            text += u": " + skipped.errorDescription;
        return text;
    }
    case ElementStatus::OutOfWork:
        return u"error " + number(skipped.errorNumber) + u": the work budget ran out";
    case ElementStatus::TooLong: return u"too long (" + number(skipped.length) + u" characters)";
    default: return u"not decoded";
    }
}

std::u16string shownElement(const SkippedElement& skipped)
{
    // The whole length goes along with the stored start, which may hold only the element's first
    // characters, so that a cut can be told.
    return visibleText(skipped.start, skipped.length, skipped.start.size());
}

std::u16string skipLine(const SkippedElement& skipped, CodeRange range)
{
    return u"element " + number(skipped.index) + u" " + shownElement(skipped) + u": " +
        skipReason(skipped, range);
}

std::u16string skipSummary(const StreamSummary& summary, const CountText& count)
{
    const auto written = [&](uint64_t n) { return count ? count(n) : number(n); };
    const uint64_t skipped = summary.skipped + summary.empty;
    if (skipped == 0)
        return {};
    std::u16string text = written(skipped) + u" of " + written(summary.elements) +
        (summary.elements == 1 ? u" element skipped" : u" elements skipped");
    if (summary.empty > 0)
        text += u", " + written(summary.empty) + u" of them empty";
    return text;
}

} // namespace decoder
