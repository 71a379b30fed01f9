// A borderless text box without scroll bars that keeps every character it is given (CR LF, lone
// CR, no-break spaces ...) and stays quick at megabytes: it lays out only the lines it draws.
#pragma once

#include "front/app/TextBuffer.h"
#include "front/app/TextWrap.h"

#include <QBasicTimer>
#include <QWidget>

class QMenu;
class QMimeData;

class ExactTextEdit : public QWidget {
    Q_OBJECT

public:
    enum class Mode {
        MultiLine,  // every line break starts a line, long lines wrap, Enter types a line feed
        SingleLine, // one line that scrolls sideways; a line break shows as a mark
    };

    explicit ExactTextEdit(Mode mode, QWidget* parent = nullptr);
    ~ExactTextEdit() override;

    bool isMultiLine() const { return m_mode == Mode::MultiLine; }

    const QString& text() const { return m_buffer.text(); }
    QString toPlainText() const { return m_buffer.text(); }
    // Replace the text and forget the undo history, as a program sets a box.
    void setText(const QString& text);
    void setPlainText(const QString& text) { setText(text); }
    void clear() { setText(QString()); }
    // Replace the text as the user would, one step that Undo takes back.
    void replaceAllText(const QString& text);
    // Insert at the caret, replacing the selection, as a paste does.
    void insertPlainText(const QString& text);
    // Replace the text as one step that Undo takes back, with the caret and the view at its
    // start, as an opened file is shown.
    void loadText(const QString& text);

    // A local file dropped here is announced by fileDropped instead of inserting its name.
    void setAcceptsFileDrops(bool accepts) { m_acceptsFileDrops = accepts; }

    const TextBuffer& buffer() const { return m_buffer; }
    qsizetype cursorPosition() const { return m_buffer.caret(); }
    void setCursorPosition(qsizetype position);
    void setSelection(qsizetype anchor, qsizetype caret);

    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();
    void selectAll();
    void deleteSelection();

    // The menu a right click shows: the standard edit entries, then whatever a slot connected to
    // aboutToShowContextMenu adds. The caller owns it.
    QMenu* createStandardContextMenu();

    // Geometry in widget coordinates, for input methods, accessibility and tests.
    QRect caretRect();
    QRect characterRect(qsizetype position);
    qsizetype positionAt(const QPointF& point);
    int firstVisibleLine() const { return m_topLine; }
    int visibleLineCount() const;
    TextWrap& wrap() { return m_wrap; }

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void textChanged();
    void aboutToShowContextMenu(QMenu* menu);
    void fileDropped(const QString& path);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void bufferChanged(const TextBuffer::Change& change);
    void caretMoved();
    void moveCaret(qsizetype position, bool keepAnchor);
    void moveVertically(int lines, bool keepAnchor);
    void ensureCaretVisible();
    void keepViewFilled();
    QString droppedFile(const QMimeData* data) const;
    void restartBlink();
    void updateFont();
    void updateWrapWidth();
    void publishSelection() const;
    bool handleEditKey(QKeyEvent* event);
    QPointF origin() const; // where line 0's top-left corner is drawn
    qreal lineHeight() const { return m_lineHeight; }
    void drawLine(QPainter& painter, int index, qreal top, const QRect& clip);

    const Mode m_mode;
    TextBuffer m_buffer;
    TextWrap m_wrap;
    QFont m_drawFont;
    qreal m_lineHeight = 0;
    qreal m_ascent = 0;
    int m_topLine = 0;   // multi-line: the first line drawn
    qreal m_scrollX = 0; // single-line: how far the line is scrolled to the left
    qreal m_goalX = -1;  // the x that Up and Down keep to, -1 when none
    bool m_caretOn = false;
    bool m_selecting = false;
    bool m_acceptsFileDrops = false;
    QRect m_caretRect;
    bool m_caretRectValid = false;
    QString m_preedit;
    QBasicTimer m_blink;
};
