// Decode, run by Command1: a snapshot of the boxes decoded on a worker thread while the window keeps
// painting but takes no command; then focus, message and caption in that order.
#include "front/app/Form1.h"

#include "backends/QtText.h"

#include "core/decoder/DecimalSeparator.h"
#include "core/decoder/Decode.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/PreviewLabel.h"
#include "front/app/SmallWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace {

using qttext::view;

// Swallows the user's input to the window (not to its progress dialog) while a decode runs: a
// second Decode or a Save Output would act on a preview that is about to change.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    // Called for each key press or mouse press that the window does not get.
    void setOnBlocked(std::function<void()> onBlocked) { m_onBlocked = std::move(onBlocked); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_window) {
                if (m_onBlocked &&
                    (event->type() == QEvent::KeyPress ||
                        event->type() == QEvent::MouseButtonPress))
                    m_onBlocked();
                return true;
            }
            break;
        default: break;
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_onBlocked;
};

constexpr int ProgressEveryMs = 30;
constexpr int ProgressSteps = 1000;
// The skipped elements the window's list can show; more are counted, not kept.
constexpr size_t ListedSkipped = 100000;

} // namespace

// What the worker and the window share for one decode: the snapshot it reads, what it reports.
struct Form1::DecodeRun {
    QString encoded, separator, equation;
    script::EngineFactory engines;
    decoder::DecodeOptions options;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::atomic<size_t> done{0};
    std::atomic<size_t> total{0};
    decoder::DecodeResult result;
    decoder::StreamSummary skipped;
};

bool Form1::isDecoding() const { return m_decodeRun != nullptr; }

// The window stops waiting at once; the worker notices the flag within a few milliseconds of work
// and ends on its own, and the next decode (or the window's end) waits for that.
void Form1::cancelDecode()
{
    if (!m_decodeRun)
        return;
    m_decodeRun->cancel = true;
    if (m_decodeWait)
        m_decodeWait->quit();
}

void Form1::closeEvent(QCloseEvent* event)
{
    cancelDecode();
    QWidget::closeEvent(event);
}

void Form1::finishDecodeWorker()
{
    if (m_decodeWorker.joinable())
        m_decodeWorker.join();
}

void Form1::Command1_Click()
{
    if (m_decodeRun)
        return;
    finishDecodeWorker();
    auto run = std::make_shared<DecodeRun>();
    // Copies of the texts share their storage with the boxes: a snapshot costs nothing.
    run->equation = m_Text4->text();
    run->separator = m_Text2->text();
    run->encoded = m_Text1->text();
    run->engines = m_services.engineFactory;
    run->options.decimalSeparator = decoder::userDecimalSeparator();
    run->options.progress = [r = run.get()](size_t done, size_t total) {
        r->done = done;
        r->total = total;
        return !r->cancel.load(std::memory_order_relaxed);
    };
    run->options.cancel = &run->cancel;
    run->options.summary = &run->skipped;
    run->options.keepSkipped = ListedSkipped;
    m_decodeRun = run;

    QEventLoop loop;
    m_decodeWait = &loop;
    auto blocker = std::make_unique<InputBlocker>(this);
    const quint64 generation = ++m_decodeGeneration;
    m_decodeWorker = std::thread([this, run, generation] {
        run->result = decoder::decode(view(run->encoded), view(run->separator), view(run->equation),
            run->engines, run->options);
        run->finished = true;
        // The window may have stopped waiting (cancelled) and started another decode meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (m_decodeWait && m_decodeGeneration == generation)
                    m_decodeWait->quit();
            },
            Qt::QueuedConnection);
    });

    std::unique_ptr<QProgressDialog> dialog;
    QTimer progressTimer;
    QObject::connect(&progressTimer, &QTimer::timeout, &loop, [&] {
        if (!dialog) {
            dialog = std::make_unique<QProgressDialog>(
                QStringLiteral("Decoding..."), QStringLiteral("Cancel"), 0, ProgressSteps, this);
            giveSmallWindowLook(dialog.get(), this);
            dialog->setWindowTitle(QStringLiteral("Tessolin"));
            // Not modal: Qt drops the window system's close request for a window that a modal
            // dialog blocks, and the close button must cancel. The input blocker keeps the
            // window from taking commands instead.
            dialog->setWindowModality(Qt::NonModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoReset(false);
            dialog->setAutoClose(false);
            QObject::connect(dialog.get(), &QProgressDialog::canceled, this, &Form1::cancelDecode);
            dialog->show();
            // The dialog is not modal, so the window can be activated; input to it brings the
            // dialog back to the front, where Escape and Cancel reach it.
            blocker->setOnBlocked([&dialog] {
                if (dialog) {
                    dialog->raise();
                    dialog->activateWindow();
                }
            });
            progressTimer.setInterval(ProgressEveryMs);
        }
        if (dialog->wasCanceled())
            cancelDecode();
        const size_t total = run->total;
        dialog->setValue(total ? int(double(run->done) / double(total) * ProgressSteps) : 0);
    });
    progressTimer.start(m_services.progressDelay);

    // The loop also ends when the application quits, as it does once the window is closed.
    if (!run->finished)
        loop.exec();
    m_decodeWait = nullptr;
    progressTimer.stop();
    dialog.reset();
    blocker.reset();
    m_decodeRun.reset();
    if (!run->finished || run->cancel) {
        run->cancel = true;
        return;
    }
    finishDecodeWorker();

    const decoder::DecodeResult& result = run->result;
    switch (result.focus) {
    case decoder::FocusTarget::Text2: m_Text2->setFocus(); break;
    case decoder::FocusTarget::Text4: m_Text4->setFocus(); break;
    case decoder::FocusTarget::None: break;
    }
    if (result.message)
        showMessage(QString::fromStdU16String(*result.message));
    if (result.caption && !result.message)
        m_recentEquations.use(run->equation);
    if (result.caption) {
        m_lblOutput->setCaption(QString::fromStdU16String(*result.caption));
        setSkipped(std::move(run->skipped), !result.message);
    }
}
