// Where a text box's lines start and end: line breaks and wrapping at a width, worked out lazily.
#include "front/app/TextWrap.h"

#include <QChar>

#include <algorithm>
#include <cmath>

namespace {

// Spaces a line may break after; a no-break space and its narrow and figure kin hold words together.
bool isBreakableSpace(char16_t c)
{
    return c == u' ' || c == u'\t' ||
        (c != u'\u00A0' && c != u'\u2007' && c != u'\u202F' && c > 0x7F && QChar(c).isSpace() &&
            !TextBuffer::isBreakCharacter(c));
}

} // namespace

TextWrap::TextWrap(const TextBuffer& buffer) :
    m_buffer(buffer), m_measure([](QStringView) { return 1.0; })
{
}

void TextWrap::setMeasure(Measure measure)
{
    m_measure = std::move(measure);
    m_bmp.clear();
    m_astral.clear();
    invalidate();
}

void TextWrap::setBreaks(bool breaks)
{
    m_breaks = breaks;
    invalidate();
}

void TextWrap::setWidth(qreal width)
{
    if (width == m_width)
        return;
    m_width = width;
    invalidate();
}

void TextWrap::setTabStop(qreal tabStop)
{
    m_tabStop = tabStop > 0 ? tabStop : 1;
    invalidate();
}

void TextWrap::invalidate()
{
    m_lines.clear();
    m_wraps.clear();
    m_nextStart = 0;
    m_complete = false;
}

// The line that held the change may now take part of the next word, and the line before it may
// take part of its first word: both are laid out again, and everything after.
void TextWrap::changed(const TextBuffer::Change& change)
{
    if (m_lines.empty())
        return invalidate();
    auto it = std::upper_bound(m_lines.begin(), m_lines.end(), change.position,
        [](qsizetype position, const Line& line) { return position < line.start; });
    size_t keep = size_t(std::max<std::ptrdiff_t>(0, (it - m_lines.begin()) - 2));
    m_nextStart = keep < m_lines.size() ? m_lines[keep].start : m_nextStart;
    m_lines.resize(keep);
    m_wraps.resize(keep);
    m_complete = false;
}

qreal TextWrap::advance(const QString& text, qsizetype position, qsizetype* length)
{
    const char16_t c = text[position].unicode();
    if (QChar::isHighSurrogate(c) && position + 1 < text.size() &&
        QChar::isLowSurrogate(text[position + 1].unicode())) {
        *length = 2;
        const char32_t code = QChar::surrogateToUcs4(c, text[position + 1].unicode());
        auto found = m_astral.find(code);
        if (found == m_astral.end())
            found =
                m_astral.emplace(code, float(m_measure(QStringView(text).mid(position, 2)))).first;
        return found->second;
    }
    *length = 1;
    if (m_bmp.empty())
        m_bmp.assign(0x10000, -1.0f);
    float& cached = m_bmp[c];
    if (cached < 0)
        cached = float(m_measure(QStringView(text).mid(position, 1)));
    return cached;
}

qreal TextWrap::advanceAt(qsizetype position, qreal x, qsizetype* length)
{
    const QString& text = m_buffer.text();
    const char16_t c = text[position].unicode();
    if (c == u'\t') {
        *length = 1;
        return (std::floor(x / m_tabStop + 1e-9) + 1) * m_tabStop - x;
    }
    if (!m_breaks && TextBuffer::isBreakCharacter(c)) {
        *length = m_buffer.breakLength(position);
        static const QString mark{QChar(BreakMark)};
        qsizetype one;
        return advance(mark, 0, &one);
    }
    return advance(text, position, length);
}

bool TextWrap::computeNext()
{
    if (m_complete)
        return false;
    const QString& text = m_buffer.text();
    const qsizetype n = text.size();
    const qsizetype start = std::min(m_nextStart, n);
    const bool wrap = m_width > 0;
    qreal x = 0;
    qsizetype lastBreak = -1;
    qsizetype i = start;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (m_breaks && TextBuffer::isBreakCharacter(c)) {
            m_lines.push_back({start, i});
            m_wraps.push_back(false);
            m_nextStart = i + m_buffer.breakLength(i);
            return true;
        }
        qsizetype length = 1;
        const qreal w = advanceAt(i, x, &length);
        if (isBreakableSpace(c)) {
            // Spaces at a wrap hang past the edge, as in every text box.
            x += w;
            i += length;
            lastBreak = i;
            continue;
        }
        if (wrap && x + w > m_width && i > start) {
            const qsizetype end = lastBreak > start ? lastBreak : i;
            m_lines.push_back({start, end});
            m_wraps.push_back(true);
            m_nextStart = end;
            return true;
        }
        x += w;
        i += length;
    }
    m_lines.push_back({start, n});
    m_wraps.push_back(false);
    m_nextStart = n;
    m_complete = true;
    return true;
}

TextWrap::Line TextWrap::line(int index)
{
    while (int(m_lines.size()) <= index && computeNext()) {}
    if (m_lines.empty())
        computeNext();
    return m_lines[size_t(std::clamp(index, 0, int(m_lines.size()) - 1))];
}

bool TextWrap::wrapsAfter(int index)
{
    line(index);
    return m_wraps[size_t(std::clamp(index, 0, int(m_wraps.size()) - 1))];
}

int TextWrap::lineOf(qsizetype position)
{
    while (!m_complete && (m_lines.empty() || m_nextStart <= position))
        computeNext();
    // A position at a wrap belongs to the line that starts there.
    auto it = std::upper_bound(m_lines.begin(), m_lines.end(), position,
        [](qsizetype p, const Line& line) { return p < line.start; });
    return std::max(0, int(it - m_lines.begin()) - 1);
}

int TextWrap::lineCount(int atMost)
{
    while (int(m_lines.size()) < atMost && computeNext()) {}
    return int(m_lines.size());
}

qreal TextWrap::xOf(int index, qsizetype position)
{
    const Line l = line(index);
    const qsizetype end = std::min(position, l.end);
    qreal x = 0;
    for (qsizetype i = l.start; i < end;) {
        qsizetype length = 1;
        x += advanceAt(i, x, &length);
        i += length;
    }
    return x;
}

qsizetype TextWrap::positionAt(int index, qreal x)
{
    const Line l = line(index);
    qreal left = 0;
    for (qsizetype i = l.start; i < l.end;) {
        qsizetype length = 1;
        const qreal w = advanceAt(i, left, &length);
        if (x < left + w / 2)
            return i;
        left += w;
        i += length;
    }
    // At a wrap the line's end is the next line's start: stay before the last character instead.
    if (wrapsAfter(index) && l.end > l.start)
        return m_buffer.previousPosition(l.end);
    return l.end;
}
