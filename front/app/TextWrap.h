// Where a text box's lines start and end: line breaks and wrapping at a width, worked out lazily
// and only as far as someone asks, so that a view of the top of a long text never lays out the rest.
#pragma once

#include "front/app/TextBuffer.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <unordered_map>
#include <vector>

class TextWrap {
public:
    // The advance of one character (one code unit, or a surrogate pair) at the start of a line.
    using Measure = std::function<qreal(QStringView character)>;
    // A character shown in place of a line break where breaks do not start lines.
    static constexpr char16_t BreakMark = u'\u00B6';

    struct Line {
        qsizetype start = 0;
        qsizetype end = 0; // the line break, if any, lies after it
    };

    explicit TextWrap(const TextBuffer& buffer);

    void setMeasure(Measure measure);
    // With breaks, every line-break form starts a new line; without, the text is one line.
    void setBreaks(bool breaks);
    // Lines wrap at this width (between words, else inside a word); 0 or less: no wrapping.
    void setWidth(qreal width);
    void setTabStop(qreal tabStop);
    qreal width() const { return m_width; }

    // To be called for every change of the buffer's text.
    void changed(const TextBuffer::Change& change);
    void invalidate();

    Line line(int index);
    int lineOf(qsizetype position);
    // The number of lines, counting no further than `atMost` (so as not to lay out the rest).
    int lineCount(int atMost);
    int lineCount() { return lineCount(INT_MAX); }
    // True when the line ends at a wrap rather than at a line break or the text's end.
    bool wrapsAfter(int index);

    // The x of `position` in its line `index`, and the position nearest to `x` in that line.
    qreal xOf(int index, qsizetype position);
    qsizetype positionAt(int index, qreal x);
    // The advance of what lies at `position` when it starts at `x`: a tab reaches the next stop,
    // a line break shown as a mark is the mark (CR LF one mark), other characters their own.
    qreal advanceAt(qsizetype position, qreal x, qsizetype* length);

private:
    qreal advance(const QString& text, qsizetype position, qsizetype* length);
    bool computeNext();

    const TextBuffer& m_buffer;
    Measure m_measure;
    bool m_breaks = true;
    qreal m_width = 0;
    qreal m_tabStop = 80;
    std::vector<float> m_bmp;
    std::unordered_map<char32_t, float> m_astral;
    std::vector<Line> m_lines;
    std::vector<bool> m_wraps;
    qsizetype m_nextStart = 0;
    bool m_complete = false;
};
