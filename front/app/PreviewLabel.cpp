// The output preview: a caption drawn from the top-left, wrapped, and cut off at the bottom.
#include "front/app/PreviewLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLine>

#include <algorithm>

namespace {

bool isLineBreak(QChar c) { return c == u'\n' || c == u'\r'; }

// The first line break in text[from, to), or to.
qsizetype findLineBreak(const QString& text, qsizetype from, qsizetype to)
{
    const QChar* data = text.constData();
    for (qsizetype i = from; i < to; ++i)
        if (isLineBreak(data[i]))
            return i;
    return to;
}

} // namespace

PreviewLabel::PreviewLabel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

PreviewLabel::~PreviewLabel() = default;

void PreviewLabel::setCaption(const QString& caption)
{
    m_caption = caption;
    invalidate();
    emit captionChanged();
}

void PreviewLabel::invalidate()
{
    m_dirty = true;
    m_blocks.clear();
    update();
}

void PreviewLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        invalidate();
}

// Each paragraph (the text between line breaks) gets a layout of only a window of its text,
// large enough to fill the lines that remain plus one: with that one more line in the window,
// the breaks of the lines before it are the ones the whole paragraph would have.
void PreviewLabel::ensureLayout() const
{
    if (!m_dirty && m_layoutSize == size())
        return;
    m_dirty = false;
    m_layoutSize = size();
    m_blocks.clear();

    const qreal lineWidth = std::max(width(), 1);
    const qreal bottom = height();
    const qsizetype size = m_caption.size();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const qreal lineSpacing = std::max<qreal>(QFontMetricsF(font()).lineSpacing(), 1);
    qreal y = 0;
    qsizetype pos = 0;
    while (y < bottom && pos < size) {
        const qsizetype linesLeft = qsizetype((bottom - y) / lineSpacing) + 1;
        // A guess that holds unless most characters are under two pixels wide; grown if not.
        qsizetype window = (linesLeft + 1) * (qsizetype(lineWidth) / 2 + 1);
        for (;;) {
            const qsizetype windowEnd = std::min(size, pos + window);
            const qsizetype breakAt = findLineBreak(m_caption, pos, windowEnd);
            const bool wholeParagraph = breakAt < windowEnd || windowEnd == size;

            auto layout = std::make_unique<QTextLayout>(m_caption.mid(pos, breakAt - pos), font());
            layout->setTextOption(option);
            layout->beginLayout();
            qreal lineY = y;
            int drawn = 0;
            bool full = false;
            for (QTextLine line = layout->createLine(); line.isValid();
                 line = layout->createLine()) {
                if (lineY >= bottom) {
                    full = true; // a line after the last one that shows
                    break;
                }
                line.setLineWidth(lineWidth);
                line.setPosition(QPointF(0, lineY));
                lineY += line.height();
                ++drawn;
            }
            layout->endLayout();

            if (!wholeParagraph && !full) {
                window *= 4;
                continue;
            }
            m_blocks.push_back({std::move(layout), drawn});
            y = lineY;
            if (full)
                return;
            pos = breakAt;
            if (pos + 1 < size && m_caption[pos] == u'\r' && m_caption[pos + 1] == u'\n')
                ++pos;
            ++pos;
            break;
        }
    }
}

void PreviewLabel::paintEvent(QPaintEvent*)
{
    ensureLayout();
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setClipRect(rect());
    for (const Block& block : m_blocks)
        for (int i = 0; i < block.lineCount; ++i)
            block.layout->lineAt(i).draw(&painter, QPointF(0, 0));
}

QStringList PreviewLabel::visibleLines() const
{
    ensureLayout();
    QStringList lines;
    for (const Block& block : m_blocks) {
        const QString text = block.layout->text();
        for (int i = 0; i < block.lineCount; ++i) {
            const QTextLine line = block.layout->lineAt(i);
            lines << text.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}
