// "Find equation": the search on a thread of its own, its progress, the ranked list, the choice.
#include "front/app/FindEquationDialog.h"

#include "base/codepage/Windows1252.h"
#include "core/keyfinder/KeyFinder.h"
#include "front/app/BackgroundRun.h"
#include "front/app/SmallWindow.h"
#include "front/app/TextWrap.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>
#include <mutex>

namespace {

// The search shows its progress bar only when it runs longer than this.
constexpr std::chrono::milliseconds kProgressDelay{300};
constexpr int kProgressSteps = 1000;
constexpr size_t kShownCharacters = 60;

// The start of a decoded text as Decode gives it, on one line: a line break (CR LF as one)
// shows as the one-line boxes show it, everything else as it is.
QString shownText(std::string_view text)
{
    QString out;
    size_t i = 0;
    for (; i < text.size() && size_t(out.size()) < kShownCharacters; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += QChar(TextWrap::BreakMark);
        } else {
            out += QChar(codepage::windows1252ToUnicode(uint8_t(c)));
        }
    }
    if (i < text.size())
        out += QChar(u'\u2026');
    return out;
}

} // namespace

// What the search and the window share; the search keeps it alive while it runs.
struct FindEquationDialog::Shared {
    std::u16string encoded;
    std::u16string separator;
    script::EngineFactory engines;
    char16_t decimalSeparator = u'.';
    std::atomic<size_t> done = 0;
    std::atomic<size_t> total = 0;
    std::mutex mutex;
    keyfinder::FindResult result; // under mutex, once the thread is done
};

FindEquationDialog::FindEquationDialog(const QString& encoded, const QString& separator,
    script::EngineFactory engines, char16_t decimalSeparator, QWidget* parent) :
    QDialog(parent),
    m_shared(std::make_shared<Shared>())
{
    giveSmallWindowLook(this, parent);
    setObjectName(QStringLiteral("FindEquationDialog"));
    setWindowTitle(QStringLiteral("Find equation"));
    setModal(false);

    m_status = new QLabel(QStringLiteral("Looking for the equation..."), this);
    m_status->setWordWrap(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("candidates"));
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({QStringLiteral("Score"), QStringLiteral("Equation"),
        QStringLiteral("Decodes to"), QStringLiteral("Split at")});
    m_list->headerItem()->setToolTip(0,
        QStringLiteral("How much the decoded text reads like prose or a script: the mean "
                       "natural-log probability per character under a character trigram model. "
                       "Higher is better: prose scores about -2, scripts -2 to -4, and below "
                       "-5.5 nothing reads like text."));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->header()->setStretchLastSection(true);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->hide();

    auto* buttons = new QDialogButtonBox(this);
    m_use = buttons->addButton(QStringLiteral("Use equation"), QDialogButtonBox::AcceptRole);
    m_use->setEnabled(false);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    connect(m_use, &QPushButton::clicked, this, &FindEquationDialog::choose);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (searching())
            cancel();
        else
            reject();
    });
    connect(m_list, &QTreeWidget::itemActivated, this, &FindEquationDialog::choose);
    connect(m_list, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* item) { m_use->setEnabled(item != nullptr); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_list);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);
    resize(640, 260);

    m_shared->encoded = encoded.toStdU16String();
    m_shared->separator = separator.toStdU16String();
    m_shared->engines = std::move(engines);
    m_shared->decimalSeparator = decimalSeparator;

    m_search = new BackgroundRun(this);
    m_search->setProgressDelay(kProgressDelay);
    connect(m_search, &BackgroundRun::progressed, this, [this](double part) {
        m_progress->setMaximum(kProgressSteps);
        m_progress->setValue(int(part * kProgressSteps));
        m_progress->show();
    });
    connect(m_search, &BackgroundRun::finished, this, &FindEquationDialog::finished);
    std::shared_ptr<Shared> shared = m_shared;
    m_search->start(
        [shared](const decoder::CancelToken& cancel) {
            keyfinder::FindOptions options;
            options.decimalSeparator = shared->decimalSeparator;
            options.cancel = &cancel;
            options.progress = [&shared = *shared](size_t done, size_t total) {
                shared.done = done;
                shared.total = total;
                return true;
            };
            keyfinder::FindResult result = keyfinder::findEquations(
                shared->encoded, shared->separator, shared->engines, options);
            const std::lock_guard lock(shared->mutex);
            shared->result = std::move(result);
        },
        [shared] {
            const size_t total = shared->total;
            return total ? double(shared->done) / double(total) : 0.0;
        });
}

// The search, a child, waits for its worker as it goes.
FindEquationDialog::~FindEquationDialog() { cancel(); }

bool FindEquationDialog::searching() const { return m_search->running(); }

void FindEquationDialog::cancel() { m_search->cancel(); }

void FindEquationDialog::finished(bool cancelled)
{
    m_progress->hide();
    m_cancel->setText(QStringLiteral("Close"));

    keyfinder::FindResult result;
    if (!cancelled) {
        const std::lock_guard lock(m_shared->mutex);
        result = std::move(m_shared->result);
    }
    if (cancelled || result.cancelled) {
        m_status->setText(QStringLiteral("Cancelled."));
        return;
    }
    if (result.engineError) {
        m_status->setText(QStringLiteral("The script engine is not available: ") +
            QString::fromStdU16String(result.engineError->description));
        return;
    }
    if (result.candidates.empty()) {
        m_status->setText(QStringLiteral(
            "No equation of the known families turns these codes into printable text."));
        return;
    }
    for (const keyfinder::Candidate& c : result.candidates) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdString(keyfinder::formatScore(c.score)));
        item->setText(1, QString::fromStdU16String(c.equation.text()));
        // A file kind is named; a text shows as it is.
        item->setText(2, c.kind.empty() ? shownText(c.text) : QString::fromStdString(c.kind));
        item->setText(3, QString::fromStdU16String(keyfinder::separatorOption(c.separator)));
        item->setData(3, Qt::UserRole, QString::fromStdU16String(c.separator));
    }
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
    m_list->resizeColumnToContents(2);
    m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setFocus();
    if (result.candidates.front().score < keyfinder::kReadableScore)
        m_status->setText(QStringLiteral("None of these reads like text; the codes may use "
                                         "another kind of key. Best first:"));
    else
        m_status->setText(QStringLiteral("Equations best first; choose one to put it into "
                                         "the Equation box and its separator into the "
                                         "split box, then press Decode."));
}

void FindEquationDialog::choose()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    emit equationChosen(item->text(1), item->data(3, Qt::UserRole).toString());
    accept();
}
