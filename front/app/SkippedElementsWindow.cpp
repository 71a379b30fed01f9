// The small window that lists the elements the last Decode skipped, with a Copy button.
#include "front/app/SkippedElementsWindow.h"

#include "core/decoder/SkipReason.h"
#include "front/app/SmallWindow.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

namespace {

QString qs(const std::u16string& text) { return QString::fromStdU16String(text); }

QString grouped(uint64_t n) { return QLocale().toString(qulonglong(n)); }

} // namespace

decoder::CountText localeCounts()
{
    return [](uint64_t n) { return grouped(n).toStdU16String(); };
}

// A model rather than items, so that a list of many thousands opens at once.
class SkippedElementsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setElements(std::vector<decoder::SkippedElement> elements)
    {
        beginResetModel();
        m_elements = std::move(elements);
        endResetModel();
    }

    const std::vector<decoder::SkippedElement>& elements() const { return m_elements; }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_elements.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const decoder::SkippedElement& e = m_elements[size_t(index.row())];
        switch (index.column()) {
        case 0: return grouped(e.index);
        case 1: return qs(decoder::shownElement(e));
        default: return qs(decoder::skipReason(e));
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        static const char* const kTitles[] = {"Element", "Text", "Reason"};
        return QString::fromLatin1(kTitles[section]);
    }

private:
    std::vector<decoder::SkippedElement> m_elements;
};

SkippedElementsWindow::SkippedElementsWindow(QWidget* parent) : QDialog(parent)
{
    giveSmallWindowLook(this, parent);
    setObjectName(QStringLiteral("SkippedElementsWindow"));
    setWindowTitle(QStringLiteral("Skipped elements"));
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    layout->addWidget(m_caption);

    m_model = new SkippedElementsModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    const int chars = m_table->fontMetrics().averageCharWidth();
    m_table->setColumnWidth(0, chars * 10);
    m_table->setColumnWidth(1, chars * 36);
    m_table->setMinimumWidth(chars * 80);
    layout->addWidget(m_table);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copy = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copy"));
    connect(copy, &QPushButton::clicked, this,
        [this] { QGuiApplication::clipboard()->setText(listText()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(chars * 90, m_table->fontMetrics().height() * 24);
}

SkippedElementsWindow::~SkippedElementsWindow() = default;

void SkippedElementsWindow::setSummary(const decoder::StreamSummary& summary)
{
    m_summaryText = qs(decoder::skipSummary(summary));
    QString caption = m_summaryText.isEmpty()
        ? QStringLiteral("Nothing was skipped.")
        : qs(decoder::skipSummary(summary, localeCounts())) + QLatin1Char('.');
    if (summary.skipped > summary.firstSkipped.size())
        caption += QStringLiteral(" The first %1 that were not empty are listed.")
                       .arg(grouped(summary.firstSkipped.size()));
    m_caption->setText(caption);
    m_model->setElements(summary.firstSkipped);
    // Wide enough for the texts, so that the view does not cut off their "..." mark.
    m_table->resizeColumnToContents(1);
    m_skipped = summary.skipped;
}

QString SkippedElementsWindow::listText() const
{
    QString text = m_summaryText + QLatin1Char('\n');
    for (const decoder::SkippedElement& e : m_model->elements())
        text += qs(decoder::skipLine(e)) + QLatin1Char('\n');
    if (m_skipped > m_model->elements().size())
        text += QStringLiteral("...\n");
    return text;
}
