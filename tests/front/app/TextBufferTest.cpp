// The text box's model: caret steps, words, edits and undo, and the lazily kept line wrap.
#include "front/app/TextBuffer.h"
#include "front/app/TextWrap.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

namespace {

const QString kAstral = QString::fromUcs4(U"\U0001F600");

TEST(TextBuffer, CaretStepsTreatCrLfAndSurrogatePairsAsOneCharacter)
{
    TextBuffer b;
    // a CR LF b CR c LF d U+2028 e U+2029 smiley
    const QString text = "a\r\nb\rc\nd" + QString(QChar(0x2028)) + "e" + QChar(0x2029) + kAstral;
    b.setText(text);
    std::vector<qsizetype> forward{0};
    while (forward.back() < b.size())
        forward.push_back(b.nextPosition(forward.back()));
    EXPECT_EQ(forward, (std::vector<qsizetype>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}));
    std::vector<qsizetype> backward{b.size()};
    while (backward.back() > 0)
        backward.push_back(b.previousPosition(backward.back()));
    EXPECT_EQ(std::vector<qsizetype>(backward.rbegin(), backward.rend()), forward);
    EXPECT_EQ(b.breakLength(1), 2);
    EXPECT_EQ(b.breakLength(4), 1);
    EXPECT_EQ(b.breakLength(2), 1) << "the LF of a CR LF is a break of its own when reached alone";
}

TEST(TextBuffer, BackspaceAndDeleteRemoveWholeCharacters)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype caret;
        bool backward;
        QString after;
    };
    const Case cases[] = {
        {"backspace after CR LF", "1\r\n2", 3, true, "12"},
        {"delete before CR LF", "1\r\n2", 1, false, "12"},
        {"backspace after a lone CR", "1\r2", 2, true, "12"},
        {"backspace after a surrogate pair", "1" + kAstral, 3, true, "1"},
        {"delete before a surrogate pair", kAstral + "1", 0, false, "1"},
        {"backspace at the start", "12", 0, true, "12"},
        {"delete at the end", "12", 2, false, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer b;
        b.setText(c.text, c.caret);
        c.backward ? b.removeBackward() : b.removeForward();
        EXPECT_EQ(b.text(), c.after);
    }
}

TEST(TextBuffer, UndoTakesBackTypingAsOneStepAndRestoresTheSelection)
{
    TextBuffer b;
    b.setText("72,105");
    b.moveCaret(6);
    for (QChar c : QString(",33"))
        b.insert(c, true);
    b.select(0, 2);
    b.insert("73");
    b.replaceAll("\r\n\u00A0\t");
    EXPECT_EQ(b.text(), "\r\n\u00A0\t");

    b.undo();
    EXPECT_EQ(b.text(), "73,105,33");
    b.undo();
    EXPECT_EQ(b.text(), "72,105,33");
    EXPECT_EQ(b.selectionStart(), 0);
    EXPECT_EQ(b.selectionEnd(), 2);
    b.undo();
    EXPECT_EQ(b.text(), "72,105") << "three typed characters are one step";
    EXPECT_FALSE(b.canUndo());
    b.redo();
    b.redo();
    EXPECT_EQ(b.text(), "73,105,33");
    b.insert("x");
    EXPECT_FALSE(b.canRedo()) << "a new edit drops what could be redone";
}

TEST(TextBuffer, UndoTakesBackARunOfBackspacesOrDeletesAsOneStep)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype caret;
        bool backward;
        QString after;
    };
    const Case cases[] = {
        {"Backspace", "72,105", 6, true, "72,"},
        {"Delete", "72,105", 0, false, "105"},
        {"Backspace over CR LF", "72\r\n105", 5, true, "705"},
        {"Delete over CR LF", "72\r\n105", 1, false, "705"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBuffer b;
        b.setText(c.text);
        b.moveCaret(c.caret);
        for (int i = 0; i < 3; ++i)
            c.backward ? b.removeBackward() : b.removeForward();
        EXPECT_EQ(b.text(), c.after);
        b.undo();
        EXPECT_EQ(b.text(), c.text);
        EXPECT_EQ(b.caret(), c.caret);
        EXPECT_FALSE(b.canUndo());
        b.redo();
        EXPECT_EQ(b.text(), c.after);
    }

    TextBuffer b;
    b.setText("72,105");
    b.moveCaret(6);
    b.removeBackward();
    b.moveCaret(1);
    b.removeBackward();
    b.undo();
    EXPECT_EQ(b.text(), "72,10") << "Backspace elsewhere starts a new step";
}

TEST(TextBuffer, WordsForCtrlArrowsAndDoubleClick)
{
    TextBuffer b;
    b.setText("72,105  abc\r\nd");
    // positions: 7 2 , 1 0 5 _ _ a b c CR LF d
    std::vector<qsizetype> next{0};
    while (next.back() < b.size())
        next.push_back(b.nextWordStart(next.back()));
    EXPECT_EQ(next, (std::vector<qsizetype>{0, 2, 3, 8, 11, 13, 14}));
    EXPECT_EQ(b.previousWordStart(11), 8);
    EXPECT_EQ(b.previousWordStart(8), 3);
    EXPECT_EQ(b.previousWordStart(13), 11);
    EXPECT_EQ(b.wordAt(4), std::make_pair(qsizetype(3), qsizetype(6)));
    EXPECT_EQ(b.wordAt(6), std::make_pair(qsizetype(6), qsizetype(8)));
    EXPECT_EQ(b.wordAt(11), std::make_pair(qsizetype(8), qsizetype(11)))
        << "at a line break the word before it";
}

// Every character one unit wide, so that widths are character counts.
QStringList wrapped(const QString& text, qreal width, bool breaks = true)
{
    TextBuffer b;
    b.setText(text);
    TextWrap wrap(b);
    wrap.setBreaks(breaks);
    wrap.setTabStop(4);
    wrap.setWidth(width);
    QStringList lines;
    for (int i = 0; i < wrap.lineCount(); ++i) {
        const TextWrap::Line l = wrap.line(i);
        lines << text.mid(l.start, l.end - l.start);
    }
    return lines;
}

TEST(TextWrap, LinesAtBreaksAndAtTheWidth)
{
    struct Case {
        const char* name;
        QString text;
        qreal width;
        QStringList lines;
    };
    const QString nbsp(QChar(0xA0));
    const Case cases[] = {
        {"empty text is one empty line", "", 10, {""}},
        {"every break form starts a line", "1\r\n2\r3\n4\u20285\u20296", 0,
            {"1", "2", "3", "4", "5", "6"}},
        {"CR then LF is one break, LF then CR two", "1\n\r2", 0, {"1", "", "2"}},
        {"a break at the end leaves an empty last line", "12\r\n", 0, {"12", ""}},
        {"between words, spaces hanging", "aaa bbb ccc", 5, {"aaa ", "bbb ", "ccc"}},
        {"inside a word longer than the line", "72,101,108,108", 5, {"72,10", "1,108", ",108"}},
        {"a no-break space holds words together", "aa" + nbsp + "bb cc", 5,
            {"aa" + nbsp + "bb ", "cc"}},
        {"a tab reaches the next stop", "a\tbc\tde", 7, {"a\tbc\t", "de"}},
        {"no width: no wrapping", "aaa bbb ccc", 0, {"aaa bbb ccc"}},
        {"a surrogate pair is not split", "ab" + kAstral + "c", 2.5, {"ab", kAstral + "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapped(c.text, c.width), c.lines);
    }
    EXPECT_EQ(wrapped("1\r\n2", 0, false), QStringList{"1\r\n2"}) << "one line without breaks";
}

TEST(TextWrap, CaretPlacementOnFixedWidths)
{
    TextBuffer b;
    b.setText("aaa bbbbbbb\r\nc");
    TextWrap wrap(b);
    wrap.setWidth(5); // lines: "aaa ", "bbbbb", "bb", "c"
    ASSERT_EQ(wrap.lineCount(), 4);
    struct Case {
        qsizetype position;
        int line;
        qreal x;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{3, 0, 3}, Case{4, 1, 0}, Case{9, 2, 0},
             Case{11, 2, 2}, Case{13, 3, 0}, Case{14, 3, 1}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(wrap.lineOf(c.position), c.line);
        EXPECT_EQ(wrap.xOf(c.line, c.position), c.x);
    }
    EXPECT_EQ(wrap.positionAt(1, 2.4), 6);
    EXPECT_EQ(wrap.positionAt(1, 2.6), 7);
    EXPECT_EQ(wrap.positionAt(1, 99), 8) << "past a wrapped line's end: before its last character";
    EXPECT_EQ(wrap.positionAt(2, 99), 11) << "past a line's end at a break: before the break";
}

// After any edit, the lines kept and laid out again match a wrap made afresh.
TEST(TextWrap, LinesKeptAcrossEditsMatchAFreshLayout)
{
    QRandomGenerator random(12);
    const QStringList pieces = {"7", "72,", " ", "  ", "\r", "\n", "\r\n", "abcdefgh", "\u00A0"};
    TextBuffer b;
    TextWrap kept(b);
    kept.setWidth(6);
    b.setChangeListener([&](const TextBuffer::Change& change) { kept.changed(change); });
    for (int round = 0; round < 400; ++round) {
        const qsizetype at = random.bounded(int(b.size()) + 1);
        if (b.size() > 0 && random.bounded(3) == 0)
            b.replace(at, std::min(b.size(), at + random.bounded(4)), {});
        else
            b.replace(at, at, pieces[random.bounded(int(pieces.size()))]);
        // Lay out only up to the edit now and then, as a view of that place would.
        if (round % 3 == 0)
            kept.lineOf(at);
        if (round % 10 == 0) {
            SCOPED_TRACE(round);
            TextWrap fresh(b);
            fresh.setWidth(6);
            ASSERT_EQ(kept.lineCount(), fresh.lineCount());
            for (int i = 0; i < fresh.lineCount(); ++i) {
                ASSERT_EQ(kept.line(i).start, fresh.line(i).start) << "line " << i;
                ASSERT_EQ(kept.line(i).end, fresh.line(i).end) << "line " << i;
            }
        }
    }
}

} // namespace
