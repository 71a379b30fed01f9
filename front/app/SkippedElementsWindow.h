// The small window that lists the elements the last Decode skipped, with a Copy button.
#pragma once

#include "core/decoder/SkipReason.h"
#include "core/decoder/StreamDecoder.h"

#include <QDialog>

class QLabel;
class QTableView;
class SkippedElementsModel;

// Counts as the window shows them: digits grouped by the user's locale ("3,500,000").
decoder::CountText localeCounts();

class SkippedElementsWindow : public QDialog {
    Q_OBJECT

public:
    explicit SkippedElementsWindow(QWidget* parent = nullptr);
    ~SkippedElementsWindow() override;

    void setSummary(const decoder::StreamSummary& summary);

    // What Copy puts on the clipboard: the summary line, then one line per listed element, as
    // tessolin-decode --report writes them.
    QString listText() const;
    QTableView* table() const { return m_table; }
    QLabel* caption() const { return m_caption; }

private:
    QLabel* m_caption;
    QTableView* m_table;
    SkippedElementsModel* m_model;
    QString m_summaryText;
    uint64_t m_skipped = 0; // the non-empty elements skipped, listed or not
};
