// The preview: wrapping, the caption's own line breaks, cutting off at the bottom, huge captions.
#include "front/app/PreviewLabel.h"

#include "tests/front/app/TestApplication.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <cmath>
#include <string>

namespace {

class PreviewLabelTest : public ::testing::Test {
protected:
    // The lines of one paragraph as a layout of the whole of it breaks them.
    QStringList fullLayoutLines(const QString& paragraph, int width, int maxLines)
    {
        QTextLayout layout(paragraph, preview.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < maxLines;
             line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        return lines;
    }

    int linesThatShow() const
    {
        return int(std::ceil(preview.height() / QFontMetricsF(preview.font()).lineSpacing()));
    }

    QApplication& app = testApplication();
    PreviewLabel preview;
};

QStringList trimmed(QStringList lines)
{
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

} // namespace

TEST_F(PreviewLabelTest, BreaksBetweenWordsAndAtTheCaptionsLineBreaks)
{
    const QFontMetrics metrics(preview.font());
    preview.resize(metrics.horizontalAdvance(QStringLiteral("alpha beta")) + 2, 400);
    struct Case {
        std::string name;
        QString caption;
        QStringList lines;
    };
    const Case cases[] = {
        {"words that do not fit go to the next line", QStringLiteral("alpha beta gamma"),
            {QStringLiteral("alpha beta"), QStringLiteral("gamma")}},
        {"CR LF, LF and CR each end a line", QStringLiteral("one\r\ntwo\nthree\rfour"),
            {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                QStringLiteral("four")}},
        {"an empty line between two breaks", QStringLiteral("a\r\n\r\nb"),
            {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"ampersands are drawn as they are", QStringLiteral("R&D &&"), {QStringLiteral("R&D &&")}},
        {"an empty caption draws nothing", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preview.setCaption(c.caption);
        EXPECT_EQ(trimmed(preview.visibleLines()), c.lines);
        EXPECT_EQ(preview.caption(), c.caption);
    }
}

TEST_F(PreviewLabelTest, AWordLongerThanALineBreaksAnywhere)
{
    preview.resize(60, 2000);
    const QString word(300, u'7');
    preview.setCaption(word);
    const QStringList lines = preview.visibleLines();
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()), word);
}

// The lines laid out from a window of the text must break where a layout of the whole caption
// does, also when the window has to grow because the characters are narrow.
TEST_F(PreviewLabelTest, CutsOffAtTheBottomWithTheBreaksOfTheWholeText)
{
    preview.resize(200, 100);
    struct Case {
        std::string name;
        QString unit;
    };
    const Case cases[] = {
        {"codes with spaces", QStringLiteral("72,101 108,108 ")},
        {"codes without spaces", QStringLiteral("72,101,108,")},
        {"zero-width spaces", QStringLiteral("a\u200B")},
        {"combining marks", QStringLiteral("e\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString caption = c.unit.repeated(20000);
        preview.setCaption(caption);
        const QStringList lines = preview.visibleLines();
        EXPECT_EQ(lines.size(), linesThatShow());
        EXPECT_EQ(lines, fullLayoutLines(caption, preview.width(), linesThatShow()));
        EXPECT_EQ(preview.caption(), caption);
    }
}

TEST_F(PreviewLabelTest, RelaysOutWhenResized)
{
    preview.resize(400, 200);
    preview.setCaption(QStringLiteral("72,101,108,").repeated(200));
    const qsizetype wide = preview.visibleLines().first().size();
    preview.resize(100, 200);
    EXPECT_LT(preview.visibleLines().first().size(), wide);
}

TEST_F(PreviewLabelTest, PaintsTheTextOnTheWindowBackgroundColour)
{
    preview.resize(120, 40);
    preview.setCaption(QStringLiteral("Hi there"));
    QImage image(preview.size(), QImage::Format_ARGB32);
    preview.render(&image);
    const QColor background = preview.palette().color(QPalette::Base);
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), background);
    bool ink = false;
    for (int y = 0; y < image.height() && !ink; ++y)
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = image.pixelColor(x, y) != background;
    EXPECT_TRUE(ink);
}
