// The exact text of a text box with its caret, selection and undo history, free of any widget.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class TextBuffer {
public:
    // Where an edit happened, for a view that caches positions: `removed` code units at `position`
    // gave way to `inserted` ones.
    struct Change {
        qsizetype position = 0;
        qsizetype removed = 0;
        qsizetype inserted = 0;
        const QString& removedText;
    };
    using ChangeListener = std::function<void(const Change&)>;

    const QString& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    void setChangeListener(ChangeListener listener) { m_listener = std::move(listener); }

    // Replaces everything and forgets the history; the caret goes to `caret` (clamped).
    void setText(const QString& text, qsizetype caret = 0);
    // Replaces everything as one step that Undo takes back.
    void replaceAll(const QString& text);

    qsizetype caret() const { return m_caret; }
    qsizetype anchor() const { return m_anchor; }
    bool hasSelection() const { return m_caret != m_anchor; }
    qsizetype selectionStart() const { return std::min(m_caret, m_anchor); }
    qsizetype selectionEnd() const { return std::max(m_caret, m_anchor); }
    QString selectedText() const;
    // Moves the caret; with `keepAnchor` the selection runs from the anchor to it.
    void moveCaret(qsizetype position, bool keepAnchor = false);
    void select(qsizetype anchor, qsizetype caret);
    void selectAll() { select(0, size()); }

    // Typing and pasting: replaces the selection, else inserts at the caret. Consecutive typed
    // characters undo together, and so do runs of Backspace or of Delete.
    void insert(const QString& text, bool typed = false);
    void removeSelection();
    // Backspace and Delete: the selection, else one character (CR LF and surrogate pairs count
    // as one).
    void removeBackward();
    void removeForward();
    // Replaces [from, to) and leaves the caret after the new text.
    void replace(qsizetype from, qsizetype to, const QString& text);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    void undo();
    void redo();

    // Caret steps, with CR LF and surrogate pairs as one character.
    qsizetype nextPosition(qsizetype position) const;
    qsizetype previousPosition(qsizetype position) const;
    // Ctrl+Right and Ctrl+Left: the start of the next word, the start of this or the previous one.
    qsizetype nextWordStart(qsizetype position) const;
    qsizetype previousWordStart(qsizetype position) const;
    // The word (or run of spaces, or single other character) that a double-click at `position`
    // selects, as [first, second).
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;

    // The line breaks that start a new line: CR LF, CR, LF, U+2028, U+2029. The length of the one
    // at `position`, 0 if none starts there.
    qsizetype breakLength(qsizetype position) const;
    static bool isBreakCharacter(char16_t c)
    {
        return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
    }

private:
    // What may join the step before it for Undo.
    enum class Run { None, Typed, Backspace, Delete };
    struct Step {
        qsizetype position;
        QString removed;
        QString inserted;
        qsizetype caretBefore;
        qsizetype anchorBefore;
        Run run;
    };
    void apply(qsizetype position, const QString& removed, const QString& inserted);
    void record(Step step);
    void remove(qsizetype from, qsizetype to, Run run);

    QString m_text;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    ChangeListener m_listener;
};
