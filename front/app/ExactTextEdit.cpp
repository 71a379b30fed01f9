// A borderless text box without scroll bars that keeps every character it is given and stays
// quick at megabytes: painting, caret and hit tests touch only the lines on screen.
#include "front/app/ExactTextEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The margins the boxes had as standard Qt widgets: a document margin in the multi-line box, and
// a line edit's side margin with the text centred vertically in the single-line ones.
constexpr qreal MultiLineMargin = 4;
constexpr qreal SingleLineSideMargin = 2;
constexpr int SurroundingTextReach = 1000;

QString withShortcut(const QString& text, QKeySequence::StandardKey key)
{
    const QKeySequence sequence(key);
    if (sequence.isEmpty())
        return text;
    return text + u'\t' + sequence.toString(QKeySequence::NativeText);
}

class ExactTextEditAccessible : public QAccessibleWidget,
                                public QAccessibleTextInterface,
                                public QAccessibleEditableTextInterface {
public:
    explicit ExactTextEditAccessible(ExactTextEdit* edit) :
        QAccessibleWidget(edit, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.selectableText = true;
        s.multiLine = edit()->isMultiLine();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }

    // Text interface.
    void selection(int index, int* start, int* end) const override
    {
        const TextBuffer& b = edit()->buffer();
        *start = *end = 0;
        if (index == 0 && b.hasSelection()) {
            *start = int(b.selectionStart());
            *end = int(b.selectionEnd());
        }
    }
    int selectionCount() const override { return edit()->buffer().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { edit()->setSelection(start, end); }
    void removeSelection(int) override { edit()->setCursorPosition(edit()->cursorPosition()); }
    void setSelection(int, int start, int end) override { edit()->setSelection(start, end); }
    int cursorPosition() const override { return int(edit()->cursorPosition()); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        return edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect r = edit()->characterRect(offset);
        return QRect(edit()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return int(edit()->positionAt(edit()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override { edit()->setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        (void)offset;
        return QString();
    }

    // Editable text interface.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        edit()->setSelection(start, end);
        edit()->insertPlainText(text);
    }

private:
    ExactTextEdit* edit() const { return static_cast<ExactTextEdit*>(widget()); }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ExactTextEdit") && object && object->isWidgetType())
        return new ExactTextEditAccessible(static_cast<ExactTextEdit*>(object));
    return nullptr;
}

} // namespace

ExactTextEdit::ExactTextEdit(Mode mode, QWidget* parent) :
    QWidget(parent), m_mode(mode), m_wrap(m_buffer)
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleFactory), true);
    (void)factoryInstalled;

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setAcceptDrops(true);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    m_wrap.setBreaks(isMultiLine());
    m_buffer.setChangeListener([this](const TextBuffer::Change& change) { bufferChanged(change); });
    updateFont();
}

ExactTextEdit::~ExactTextEdit() = default;

void ExactTextEdit::updateFont()
{
    m_drawFont = font();
    // Without kerning a line's width is the sum of its characters, which the layout counts on.
    m_drawFont.setKerning(false);
    const QFontMetricsF metrics(m_drawFont);
    m_lineHeight = std::ceil(metrics.height());
    m_ascent = metrics.ascent();
    m_wrap.setMeasure([font = m_drawFont](QStringView character) {
        return QFontMetricsF(font).horizontalAdvance(character.toString());
    });
    m_wrap.setTabStop(80);
    updateWrapWidth();
    m_caretRectValid = false;
    update();
}

void ExactTextEdit::updateWrapWidth()
{
    m_wrap.setWidth(isMultiLine() ? std::max<qreal>(1, width() - 2 * MultiLineMargin) : 0);
}

QPointF ExactTextEdit::origin() const
{
    if (isMultiLine())
        return {MultiLineMargin, MultiLineMargin};
    const int fontHeight = QFontMetrics(m_drawFont).height();
    return {SingleLineSideMargin - m_scrollX, qreal((height() - fontHeight + 1) / 2)};
}

int ExactTextEdit::visibleLineCount() const
{
    if (!isMultiLine())
        return 1;
    return std::max(1, int((height() - 2 * MultiLineMargin) / m_lineHeight));
}

QSize ExactTextEdit::sizeHint() const
{
    const QFontMetrics metrics(font());
    return isMultiLine() ? QSize(256, 192)
                         : QSize(metrics.averageCharWidth() * 17, metrics.height() + 2);
}

void ExactTextEdit::setText(const QString& text)
{
    m_buffer.setText(text, isMultiLine() ? 0 : text.size());
    m_topLine = 0;
    m_scrollX = 0;
    caretMoved();
}

void ExactTextEdit::replaceAllText(const QString& text)
{
    m_buffer.replaceAll(text);
    caretMoved();
}

void ExactTextEdit::insertPlainText(const QString& text)
{
    m_buffer.insert(text);
    caretMoved();
}

void ExactTextEdit::loadText(const QString& text)
{
    m_buffer.replaceAll(text);
    m_buffer.moveCaret(0);
    m_topLine = 0;
    m_scrollX = 0;
    caretMoved();
}

void ExactTextEdit::setCursorPosition(qsizetype position) { moveCaret(position, false); }

void ExactTextEdit::setSelection(qsizetype anchor, qsizetype caret)
{
    m_buffer.select(anchor, caret);
    caretMoved();
}

void ExactTextEdit::bufferChanged(const TextBuffer::Change& change)
{
    m_wrap.changed(change);
    m_caretRectValid = false;
    if (QAccessible::isActive()) {
        if (change.removed) {
            QAccessibleTextRemoveEvent removed(this, int(change.position), change.removedText);
            QAccessible::updateAccessibility(&removed);
        }
        if (change.inserted) {
            QAccessibleTextInsertEvent inserted(
                this, int(change.position), text().mid(change.position, change.inserted));
            QAccessible::updateAccessibility(&inserted);
        }
    }
    emit textChanged();
}

void ExactTextEdit::caretMoved()
{
    m_caretRectValid = false;
    ensureCaretVisible();
    restartBlink();
    update();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, int(m_buffer.caret()));
        QAccessible::updateAccessibility(&moved);
    }
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void ExactTextEdit::moveCaret(qsizetype position, bool keepAnchor)
{
    m_buffer.moveCaret(position, keepAnchor);
    caretMoved();
    if (keepAnchor)
        publishSelection();
}

void ExactTextEdit::ensureCaretVisible()
{
    if (isMultiLine()) {
        const int line = m_wrap.lineOf(m_buffer.caret());
        if (line < m_topLine)
            m_topLine = line;
        else if (line >= m_topLine + visibleLineCount())
            m_topLine = line - visibleLineCount() + 1;
        keepViewFilled();
        return;
    }
    const qreal x = m_wrap.xOf(0, m_buffer.caret());
    const qreal room = std::max<qreal>(1, width() - 2 * SingleLineSideMargin);
    if (x - m_scrollX > room)
        m_scrollX = x - room;
    else if (x < m_scrollX)
        m_scrollX = x;
    // No blank space right of the line's end while some of it lies scrolled off to the left;
    // measured from the caret on, only as far as the box reaches.
    if (m_scrollX > 0) {
        const qsizetype end = m_wrap.line(0).end;
        qreal reach = x;
        for (qsizetype i = m_buffer.caret(); i < end && reach < m_scrollX + room;) {
            qsizetype length = 1;
            reach += m_wrap.advanceAt(i, reach, &length);
            i += length;
        }
        m_scrollX = std::max<qreal>(0, std::min(m_scrollX, reach - room));
    }
    m_caretRectValid = false;
}

// No blank space below the last line while text lies above the first one shown.
void ExactTextEdit::keepViewFilled()
{
    const int visible = visibleLineCount();
    const int count = m_wrap.lineCount(m_topLine + visible);
    if (count < m_topLine + visible)
        m_topLine = std::max(0, count - visible);
    m_caretRectValid = false;
}

void ExactTextEdit::restartBlink()
{
    m_caretOn = hasFocus();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 1)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

QRect ExactTextEdit::caretRect()
{
    if (m_caretRectValid)
        return m_caretRect;
    const qsizetype caret = m_buffer.caret();
    const int line = isMultiLine() ? m_wrap.lineOf(caret) : 0;
    const QPointF o = origin();
    qreal x = o.x() + m_wrap.xOf(line, caret);
    if (!m_preedit.isEmpty())
        x += QFontMetricsF(m_drawFont).horizontalAdvance(m_preedit);
    const qreal y = o.y() + (line - m_topLine) * m_lineHeight;
    m_caretRect = QRect(int(std::floor(x)), int(std::floor(y)), 1, int(m_lineHeight));
    m_caretRectValid = true;
    return m_caretRect;
}

QRect ExactTextEdit::characterRect(qsizetype position)
{
    const int line = isMultiLine() ? m_wrap.lineOf(position) : 0;
    const QPointF o = origin();
    const qreal x = m_wrap.xOf(line, position);
    qreal w = 0;
    const QString& t = m_buffer.text();
    const bool insideCrLf =
        position > 0 && position < t.size() && t[position] == u'\n' && t[position - 1] == u'\r';
    if (position < t.size() && !insideCrLf) {
        qsizetype length = 1;
        w = m_wrap.advanceAt(position, x, &length);
    }
    return QRectF(o.x() + x, o.y() + (line - m_topLine) * m_lineHeight, w, m_lineHeight)
        .toAlignedRect();
}

qsizetype ExactTextEdit::positionAt(const QPointF& point)
{
    const QPointF o = origin();
    int line = 0;
    if (isMultiLine()) {
        line = m_topLine + int(std::floor((point.y() - o.y()) / m_lineHeight));
        line = std::max(0, line);
        line = std::min(line, m_wrap.lineCount(line + 1) - 1);
    }
    return m_wrap.positionAt(line, point.x() - o.x());
}

void ExactTextEdit::drawLine(QPainter& painter, int index, qreal top, const QRect& clip)
{
    const TextWrap::Line line = m_wrap.line(index);
    const QString& text = m_buffer.text();
    const QPointF o = origin();
    const qreal baseline = top + m_ascent;
    const qsizetype selStart = m_buffer.selectionStart();
    const qsizetype selEnd = m_buffer.selectionEnd();
    const QPalette& pal = palette();
    const QColor normal = pal.color(QPalette::Text);
    const QColor selected = pal.color(QPalette::HighlightedText);
    const QBrush highlight =
        pal.brush(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);

    qreal x = 0;
    qsizetype i = line.start;
    while (i < line.end) {
        if (o.x() + x > clip.right() + 1)
            return;
        qsizetype length = 1;
        const char16_t c = text[i].unicode();
        const bool inSelection = i >= selStart && i < selEnd;
        if (c == u'\t' || TextBuffer::isBreakCharacter(c)) {
            const qreal w = m_wrap.advanceAt(i, x, &length);
            if (inSelection)
                painter.fillRect(QRectF(o.x() + x, top, w, m_lineHeight), highlight);
            if (c != u'\t') {
                painter.setPen(inSelection ? selected : pal.color(QPalette::PlaceholderText));
                painter.drawText(QPointF(o.x() + x, baseline), QString(QChar(TextWrap::BreakMark)));
            }
            x += w;
            i += length;
            continue;
        }
        // A run of ordinary characters on the same side of the selection's edges.
        const qsizetype runStart = i;
        const qreal runX = x;
        const qsizetype edge = inSelection ? selEnd : (i < selStart ? selStart : line.end);
        while (i < line.end && i < edge) {
            const char16_t d = text[i].unicode();
            if (d == u'\t' || TextBuffer::isBreakCharacter(d))
                break;
            x += m_wrap.advanceAt(i, x, &length);
            i += length;
            // Runs outside the clip are cut short, so that a long line is never shaped whole.
            if (i - runStart > 64 && (o.x() + x > clip.right() + 1 || o.x() + x < clip.left() - 1))
                break;
        }
        if (o.x() + x < clip.left() - 1)
            continue;
        if (inSelection)
            painter.fillRect(QRectF(o.x() + runX, top, x - runX, m_lineHeight), highlight);
        painter.setPen(inSelection ? selected : normal);
        painter.drawText(QPointF(o.x() + runX, baseline), text.mid(runStart, i - runStart));
    }
    // A selected line break shows as a little selected space past the line's end.
    if (isMultiLine() && selStart <= line.end && selEnd > line.end && !m_wrap.wrapsAfter(index))
        painter.fillRect(
            QRectF(o.x() + x, top, QFontMetricsF(m_drawFont).horizontalAdvance(u' '), m_lineHeight),
            highlight);
}

void ExactTextEdit::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setFont(m_drawFont);
    const QRect clip = event->rect();
    const QPointF o = origin();
    const int lines = isMultiLine() ? visibleLineCount() + 1 : 1;
    const int count = m_wrap.lineCount(m_topLine + lines);
    for (int index = m_topLine; index < count && index < m_topLine + lines; ++index) {
        const qreal top = o.y() + (index - m_topLine) * m_lineHeight;
        if (top > clip.bottom() + 1 || top + m_lineHeight < clip.top())
            continue;
        drawLine(painter, index, top, clip);
    }
    if (!m_preedit.isEmpty()) {
        const QRect caret = caretRect();
        const qreal w = QFontMetricsF(m_drawFont).horizontalAdvance(m_preedit);
        const QRectF area(caret.x() - w, caret.y(), w, m_lineHeight);
        painter.fillRect(area, palette().base());
        QFont underlined = m_drawFont;
        underlined.setUnderline(true);
        painter.setFont(underlined);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QPointF(area.x(), area.y() + m_ascent), m_preedit);
    }
    if (m_caretOn && hasFocus())
        painter.fillRect(caretRect(), palette().color(QPalette::Text));
}

void ExactTextEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Line numbers change with the wrap width: the top line is kept by where its text starts.
    const qsizetype topStart = isMultiLine() ? m_wrap.line(m_topLine).start : 0;
    updateWrapWidth();
    if (isMultiLine())
        m_topLine = m_wrap.lineOf(topStart);
    m_caretRectValid = false;
    ensureCaretVisible();
}

void ExactTextEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_blink.timerId())
        return QWidget::timerEvent(event);
    m_caretOn = !m_caretOn;
    // Only the caret's own rectangle: a blink must not repaint the text.
    update(caretRect().adjusted(-1, 0, 1, 0));
}

void ExactTextEdit::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Tabbing into a single-line box selects its text, as line edits do.
    if (!isMultiLine() &&
        (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason))
        m_buffer.select(0, m_buffer.size());
    caretMoved();
}

void ExactTextEdit::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_blink.stop();
    m_caretOn = false;
    update();
}

void ExactTextEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateFont();
    else if (event->type() == QEvent::PaletteChange)
        update();
}

void ExactTextEdit::publishSelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && m_buffer.hasSelection())
        clipboard->setText(m_buffer.selectedText(), QClipboard::Selection);
}

void ExactTextEdit::cut()
{
    if (!m_buffer.hasSelection())
        return;
    copy();
    deleteSelection();
}

void ExactTextEdit::copy() const
{
    if (m_buffer.hasSelection())
        QGuiApplication::clipboard()->setText(m_buffer.selectedText());
}

void ExactTextEdit::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasText())
        insertPlainText(data->text());
}

void ExactTextEdit::undo()
{
    m_buffer.undo();
    caretMoved();
}

void ExactTextEdit::redo()
{
    m_buffer.redo();
    caretMoved();
}

void ExactTextEdit::selectAll()
{
    m_buffer.selectAll();
    caretMoved();
    publishSelection();
}

void ExactTextEdit::deleteSelection()
{
    m_buffer.removeSelection();
    caretMoved();
}

void ExactTextEdit::moveVertically(int lines, bool keepAnchor)
{
    const qsizetype caret = m_buffer.caret();
    const int line = m_wrap.lineOf(caret);
    if (m_goalX < 0)
        m_goalX = m_wrap.xOf(line, caret);
    const int target = line + lines;
    qsizetype position;
    if (target < 0)
        position = 0;
    else if (m_wrap.lineCount(target + 1) <= target)
        position = m_buffer.size();
    else
        position = m_wrap.positionAt(target, m_goalX);
    const qreal goal = m_goalX;
    moveCaret(position, keepAnchor);
    m_goalX = goal;
}

// The editing keys; false when the key is not one of them.
bool ExactTextEdit::handleEditKey(QKeyEvent* e)
{
    TextBuffer& b = m_buffer;
    const qsizetype caret = b.caret();
    const bool multi = isMultiLine();
    const int line = multi ? m_wrap.lineOf(caret) : 0;
    auto lineEnd = [&] { return m_wrap.positionAt(line, 1e300); };
    // Without Shift a selection collapses to its edge in the direction of the move.
    auto collapse = [&](bool forward) {
        moveCaret(forward ? b.selectionEnd() : b.selectionStart(), false);
    };

    if (e == QKeySequence::MoveToNextChar)
        b.hasSelection() ? collapse(true) : moveCaret(b.nextPosition(caret), false);
    else if (e == QKeySequence::MoveToPreviousChar)
        b.hasSelection() ? collapse(false) : moveCaret(b.previousPosition(caret), false);
    else if (e == QKeySequence::SelectNextChar)
        moveCaret(b.nextPosition(caret), true);
    else if (e == QKeySequence::SelectPreviousChar)
        moveCaret(b.previousPosition(caret), true);
    else if (e == QKeySequence::MoveToNextWord)
        moveCaret(b.nextWordStart(caret), false);
    else if (e == QKeySequence::MoveToPreviousWord)
        moveCaret(b.previousWordStart(caret), false);
    else if (e == QKeySequence::SelectNextWord)
        moveCaret(b.nextWordStart(caret), true);
    else if (e == QKeySequence::SelectPreviousWord)
        moveCaret(b.previousWordStart(caret), true);
    else if (e == QKeySequence::MoveToStartOfLine || e == QKeySequence::MoveToStartOfBlock)
        moveCaret(m_wrap.line(line).start, false);
    else if (e == QKeySequence::MoveToEndOfLine || e == QKeySequence::MoveToEndOfBlock)
        moveCaret(lineEnd(), false);
    else if (e == QKeySequence::SelectStartOfLine || e == QKeySequence::SelectStartOfBlock)
        moveCaret(m_wrap.line(line).start, true);
    else if (e == QKeySequence::SelectEndOfLine || e == QKeySequence::SelectEndOfBlock)
        moveCaret(lineEnd(), true);
    else if (e == QKeySequence::MoveToStartOfDocument)
        moveCaret(0, false);
    else if (e == QKeySequence::MoveToEndOfDocument)
        moveCaret(b.size(), false);
    else if (e == QKeySequence::SelectStartOfDocument)
        moveCaret(0, true);
    else if (e == QKeySequence::SelectEndOfDocument)
        moveCaret(b.size(), true);
    else if (multi && e == QKeySequence::MoveToNextLine)
        moveVertically(1, false);
    else if (multi && e == QKeySequence::MoveToPreviousLine)
        moveVertically(-1, false);
    else if (multi && e == QKeySequence::SelectNextLine)
        moveVertically(1, true);
    else if (multi && e == QKeySequence::SelectPreviousLine)
        moveVertically(-1, true);
    else if (multi && e == QKeySequence::MoveToNextPage)
        moveVertically(visibleLineCount(), false);
    else if (multi && e == QKeySequence::MoveToPreviousPage)
        moveVertically(-visibleLineCount(), false);
    else if (multi && e == QKeySequence::SelectNextPage)
        moveVertically(visibleLineCount(), true);
    else if (multi && e == QKeySequence::SelectPreviousPage)
        moveVertically(-visibleLineCount(), true);
    else if (e == QKeySequence::SelectAll)
        selectAll();
    else if (e == QKeySequence::Copy)
        copy();
    else if (e == QKeySequence::Cut)
        cut();
    else if (e == QKeySequence::Paste)
        paste();
    else if (e == QKeySequence::Undo)
        undo();
    else if (e == QKeySequence::Redo)
        redo();
    else if (e == QKeySequence::Delete) {
        b.removeForward();
        caretMoved();
    } else if (e == QKeySequence::DeleteStartOfWord) {
        b.hasSelection() ? b.removeSelection() : b.replace(b.previousWordStart(caret), caret, {});
        caretMoved();
    } else if (e == QKeySequence::DeleteEndOfWord) {
        b.hasSelection() ? b.removeSelection() : b.replace(caret, b.nextWordStart(caret), {});
        caretMoved();
    } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) {
        b.removeBackward();
        caretMoved();
    } else
        return false;
    return true;
}

void ExactTextEdit::keyPressEvent(QKeyEvent* e)
{
    const bool vertical = e == QKeySequence::MoveToNextLine ||
        e == QKeySequence::MoveToPreviousLine || e == QKeySequence::SelectNextLine ||
        e == QKeySequence::SelectPreviousLine || e == QKeySequence::MoveToNextPage ||
        e == QKeySequence::MoveToPreviousPage || e == QKeySequence::SelectNextPage ||
        e == QKeySequence::SelectPreviousPage;
    if (!vertical)
        m_goalX = -1;
    if (handleEditKey(e)) {
        e->accept();
        return;
    }
    // Shift+F10 opens the menu as the menu key does, for keyboards without one.
    if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, caretRect().center(),
            mapToGlobal(caretRect().center()), e->modifiers());
        contextMenuEvent(&menu);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (!isMultiLine() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            e->ignore();
            return;
        }
        m_buffer.insert(QStringLiteral("\n"), true);
        caretMoved();
        e->accept();
        return;
    }
    const QString typed = e->text();
    const bool control =
        (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier);
    if (!typed.isEmpty() && !control && (typed.front().isPrint() || typed.front() == u'\t')) {
        m_buffer.insert(typed, true);
        caretMoved();
        e->accept();
        return;
    }
    e->ignore();
}

bool ExactTextEdit::event(QEvent* event)
{
    // Editing keys belong to the box, not to shortcuts of the window around it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plainText = !key->text().isEmpty() && key->text().front().isPrint() &&
            !(key->modifiers() & Qt::ControlModifier);
        for (QKeySequence::StandardKey standard :
            {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
                QKeySequence::Redo, QKeySequence::SelectAll, QKeySequence::Delete,
                QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
                QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
                QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
                QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument})
            if (key->matches(standard)) {
                event->accept();
                return true;
            }
        if (plainText || key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
            key->key() == Qt::Key_Backspace) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void ExactTextEdit::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_goalX = -1;
        m_selecting = true;
        moveCaret(positionAt(e->position()), e->modifiers() & Qt::ShiftModifier);
        e->accept();
        return;
    }
    if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        moveCaret(positionAt(e->position()), false);
        insertPlainText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void ExactTextEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (m_selecting && (e->buttons() & Qt::LeftButton)) {
        m_buffer.moveCaret(positionAt(e->position()), true);
        caretMoved();
    }
}

void ExactTextEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        publishSelection();
    }
}

void ExactTextEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(e);
    const auto [first, last] = m_buffer.wordAt(positionAt(e->position()));
    setSelection(first, last);
    publishSelection();
}

void ExactTextEdit::wheelEvent(QWheelEvent* e)
{
    if (!isMultiLine())
        return QWidget::wheelEvent(e);
    const int steps = e->angleDelta().y() / 120 * QApplication::wheelScrollLines();
    m_topLine = std::max(0, m_topLine - steps);
    keepViewFilled();
    update();
    e->accept();
}

QMenu* ExactTextEdit::createStandardContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const bool selection = m_buffer.hasSelection();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction* action = menu->addAction(withShortcut(text, key));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(tr("&Undo"), QKeySequence::Undo, m_buffer.canUndo(), &ExactTextEdit::undo);
    add(tr("&Redo"), QKeySequence::Redo, m_buffer.canRedo(), &ExactTextEdit::redo);
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, selection, &ExactTextEdit::cut);
    add(tr("&Copy"), QKeySequence::Copy, selection, &ExactTextEdit::copy);
    add(tr("&Paste"), QKeySequence::Paste, data && data->hasText(), &ExactTextEdit::paste);
    add(tr("Delete"), QKeySequence::UnknownKey, selection, &ExactTextEdit::deleteSelection);
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll,
        !m_buffer.text().isEmpty() &&
            m_buffer.selectionEnd() - m_buffer.selectionStart() < m_buffer.size(),
        &ExactTextEdit::selectAll);
    emit aboutToShowContextMenu(menu);
    return menu;
}

void ExactTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the menu key the menu opens at the caret, as in other text boxes.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
        ? mapToGlobal(caretRect().bottomLeft())
        : event->globalPos();
    menu->popup(at);
}

// The first local file of a drop from a file manager, when this box takes files; else empty.
QString ExactTextEdit::droppedFile(const QMimeData* data) const
{
    if (!m_acceptsFileDrops || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

void ExactTextEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText() || !droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ExactTextEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText() || !droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// Text dropped from elsewhere goes where it was dropped, exactly as it came; a file is announced.
void ExactTextEdit::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (const QString file = droppedFile(data); !file.isEmpty()) {
        event->acceptProposedAction();
        setFocus(Qt::MouseFocusReason);
        emit fileDropped(file);
        return;
    }
    if (!data->hasText())
        return;
    m_buffer.moveCaret(positionAt(event->position()));
    insertPlainText(data->text());
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

void ExactTextEdit::inputMethodEvent(QInputMethodEvent* e)
{
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        if (e->replacementLength() > 0) {
            const qsizetype from = m_buffer.caret() + e->replacementStart();
            m_buffer.select(from, from + e->replacementLength());
        }
        m_buffer.insert(e->commitString(), true);
    }
    m_preedit = e->preeditString();
    caretMoved();
    e->accept();
}

QVariant ExactTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto* self = const_cast<ExactTextEdit*>(this);
    const qsizetype caret = m_buffer.caret();
    const qsizetype from = std::max<qsizetype>(0, caret - SurroundingTextReach);
    const qsizetype to = std::min(m_buffer.size(), caret + SurroundingTextReach);
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return self->caretRect();
    case Qt::ImAnchorRectangle: return self->characterRect(m_buffer.anchor());
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return int(caret - from);
    case Qt::ImAnchorPosition: return int(std::clamp(m_buffer.anchor(), from, to) - from);
    case Qt::ImSurroundingText: return m_buffer.text().mid(from, to - from);
    case Qt::ImCurrentSelection: return m_buffer.selectedText();
    case Qt::ImAbsolutePosition: return qlonglong(caret);
    case Qt::ImTextBeforeCursor: return m_buffer.text().mid(from, caret - from);
    case Qt::ImTextAfterCursor: return m_buffer.text().mid(caret, to - caret);
    case Qt::ImHints: return int(isMultiLine() ? Qt::ImhMultiLine : Qt::ImhNone);
    case Qt::ImMaximumTextLength: return QVariant();
    default: return QWidget::inputMethodQuery(query);
    }
}
