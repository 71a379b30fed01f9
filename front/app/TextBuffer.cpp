// The exact text of a text box with its caret, selection and undo history, free of any widget.
#include "front/app/TextBuffer.h"

#include <algorithm>
#include <utility>

namespace {

enum class CharClass { Space, Word, Break, Other };

CharClass classOf(QChar c)
{
    if (TextBuffer::isBreakCharacter(c.unicode()))
        return CharClass::Break;
    if (c.isSpace())
        return CharClass::Space;
    if (c.isLetterOrNumber() || c.isMark() || c == u'_' || c.isSurrogate())
        return CharClass::Word;
    return CharClass::Other;
}

} // namespace

void TextBuffer::setText(const QString& text, qsizetype caret)
{
    const QString removed = std::exchange(m_text, text);
    m_undo.clear();
    m_redo.clear();
    m_caret = m_anchor = std::clamp<qsizetype>(caret, 0, m_text.size());
    if (m_listener)
        m_listener({0, removed.size(), m_text.size(), removed});
}

void TextBuffer::replaceAll(const QString& text)
{
    select(0, size());
    insert(text);
}

QString TextBuffer::selectedText() const
{
    return m_text.mid(selectionStart(), selectionEnd() - selectionStart());
}

void TextBuffer::moveCaret(qsizetype position, bool keepAnchor)
{
    m_caret = std::clamp<qsizetype>(position, 0, m_text.size());
    if (!keepAnchor)
        m_anchor = m_caret;
}

void TextBuffer::select(qsizetype anchor, qsizetype caret)
{
    m_anchor = std::clamp<qsizetype>(anchor, 0, m_text.size());
    m_caret = std::clamp<qsizetype>(caret, 0, m_text.size());
}

void TextBuffer::apply(qsizetype position, const QString& removed, const QString& inserted)
{
    m_text.replace(position, removed.size(), inserted);
    if (m_listener)
        m_listener({position, removed.size(), inserted.size(), removed});
}

void TextBuffer::record(Step step)
{
    m_redo.clear();
    if (step.run != Run::None && !m_undo.empty() && m_undo.back().run == step.run) {
        Step& last = m_undo.back();
        switch (step.run) {
        case Run::Typed:
            if (step.removed.isEmpty() && last.position + last.inserted.size() == step.position) {
                last.inserted += step.inserted;
                return;
            }
            break;
        case Run::Backspace:
            if (step.position + step.removed.size() == last.position) {
                last.removed.prepend(step.removed);
                last.position = step.position;
                return;
            }
            break;
        case Run::Delete:
            if (step.position == last.position) {
                last.removed += step.removed;
                return;
            }
            break;
        case Run::None: break;
        }
    }
    m_undo.push_back(std::move(step));
}

void TextBuffer::replace(qsizetype from, qsizetype to, const QString& text)
{
    from = std::clamp<qsizetype>(from, 0, m_text.size());
    to = std::clamp<qsizetype>(to, from, m_text.size());
    if (from == to && text.isEmpty())
        return;
    const QString removed = m_text.mid(from, to - from);
    record({from, removed, text, m_caret, m_anchor, Run::None});
    apply(from, removed, text);
    m_caret = m_anchor = from + text.size();
}

void TextBuffer::remove(qsizetype from, qsizetype to, Run run)
{
    const QString removed = m_text.mid(from, to - from);
    record({from, removed, QString(), m_caret, m_anchor, run});
    apply(from, removed, QString());
    m_caret = m_anchor = from;
}

void TextBuffer::insert(const QString& text, bool typed)
{
    const qsizetype from = selectionStart();
    const qsizetype to = selectionEnd();
    if (from == to && text.isEmpty())
        return;
    const QString removed = m_text.mid(from, to - from);
    record({from, removed, text, m_caret, m_anchor, typed && from == to ? Run::Typed : Run::None});
    apply(from, removed, text);
    m_caret = m_anchor = from + text.size();
}

void TextBuffer::removeSelection()
{
    if (hasSelection())
        replace(selectionStart(), selectionEnd(), QString());
}

void TextBuffer::removeBackward()
{
    if (hasSelection())
        removeSelection();
    else if (m_caret > 0)
        remove(previousPosition(m_caret), m_caret, Run::Backspace);
}

void TextBuffer::removeForward()
{
    if (hasSelection())
        removeSelection();
    else if (m_caret < size())
        remove(m_caret, nextPosition(m_caret), Run::Delete);
}

void TextBuffer::undo()
{
    if (m_undo.empty())
        return;
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    apply(step.position, step.inserted, step.removed);
    m_caret = step.caretBefore;
    m_anchor = step.anchorBefore;
    m_redo.push_back(std::move(step));
}

void TextBuffer::redo()
{
    if (m_redo.empty())
        return;
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    apply(step.position, step.removed, step.inserted);
    m_caret = m_anchor = step.position + step.inserted.size();
    step.run = Run::None;
    m_undo.push_back(std::move(step));
}

qsizetype TextBuffer::breakLength(qsizetype position) const
{
    if (position < 0 || position >= m_text.size() || !isBreakCharacter(m_text[position].unicode()))
        return 0;
    if (m_text[position] == u'\r' && position + 1 < m_text.size() && m_text[position + 1] == u'\n')
        return 2;
    return 1;
}

qsizetype TextBuffer::nextPosition(qsizetype position) const
{
    if (position >= m_text.size())
        return m_text.size();
    if (const qsizetype length = breakLength(position))
        return position + length;
    if (m_text[position].isHighSurrogate() && position + 1 < m_text.size() &&
        m_text[position + 1].isLowSurrogate())
        return position + 2;
    return position + 1;
}

qsizetype TextBuffer::previousPosition(qsizetype position) const
{
    if (position <= 0)
        return 0;
    if (position >= 2) {
        const QChar last = m_text[position - 1];
        const QChar before = m_text[position - 2];
        if ((last == u'\n' && before == u'\r') ||
            (last.isLowSurrogate() && before.isHighSurrogate()))
            return position - 2;
    }
    return position - 1;
}

qsizetype TextBuffer::nextWordStart(qsizetype position) const
{
    const qsizetype n = m_text.size();
    if (position >= n)
        return n;
    const CharClass start = classOf(m_text[position]);
    if (start == CharClass::Break)
        position = nextPosition(position);
    else if (start != CharClass::Space)
        while (position < n && classOf(m_text[position]) == start)
            ++position;
    while (position < n && classOf(m_text[position]) == CharClass::Space)
        ++position;
    return position;
}

qsizetype TextBuffer::previousWordStart(qsizetype position) const
{
    while (position > 0 && classOf(m_text[position - 1]) == CharClass::Space)
        --position;
    if (position == 0)
        return 0;
    const CharClass cls = classOf(m_text[position - 1]);
    if (cls == CharClass::Break)
        return previousPosition(position);
    while (position > 0 && classOf(m_text[position - 1]) == cls)
        --position;
    return position;
}

std::pair<qsizetype, qsizetype> TextBuffer::wordAt(qsizetype position) const
{
    const qsizetype n = m_text.size();
    if (n == 0)
        return {0, 0};
    if (position >= n || (position > 0 && classOf(m_text[position]) == CharClass::Break))
        position = previousPosition(std::min(position, n));
    const CharClass cls = classOf(m_text[position]);
    if (cls == CharClass::Break)
        return {position, nextPosition(position)};
    qsizetype first = position;
    qsizetype last = position;
    while (first > 0 && classOf(m_text[first - 1]) == cls)
        --first;
    while (last < n && classOf(m_text[last]) == cls)
        ++last;
    return {first, last};
}
