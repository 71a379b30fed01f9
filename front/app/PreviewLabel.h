// The output preview: a caption drawn from the top-left, wrapped, and cut off at the bottom.
#pragma once

#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <vector>

// Lays out only the lines that fit, so a caption of many megabytes costs about what a short one
// does. The caption keeps every character; nothing is selectable and the widget takes no focus.
class PreviewLabel : public QWidget {
    Q_OBJECT

public:
    explicit PreviewLabel(QWidget* parent = nullptr);
    ~PreviewLabel() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    // The lines that are drawn, each as its text; for tests.
    QStringList visibleLines() const;

signals:
    void captionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Block {
        std::unique_ptr<QTextLayout> layout;
        int lineCount = 0; // lines of the layout that are drawn
    };

    void ensureLayout() const;
    void invalidate();

    QString m_caption;
    mutable std::vector<Block> m_blocks;
    mutable bool m_dirty = true;
    mutable QSize m_layoutSize; // the size the blocks were laid out for
};
