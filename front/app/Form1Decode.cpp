// Decode, run by Command1: a snapshot of the boxes decoded on a worker thread while the window keeps
// painting but takes no command; then focus, message and caption in that order.
#include "front/app/Form1.h"

#include "core/decoder/Decoding.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/PreviewLabel.h"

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

std::u16string_view view(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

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

constexpr int ProgressDelayMs = 500;
constexpr int ProgressEveryMs = 30;
constexpr int ProgressSteps = 1000;
// The skipped elements the window's list can show; more are counted, not kept.
constexpr size_t ListedSkipped = 100000;

} // namespace

// What the worker and the window share for one decode: the snapshot it reads, what it reports.
struct Form1::DecodeRun {
    QString encoded;
    decoder::DecodeRequest request;
    script::EngineFactory engines;
    decoder::CancelToken cancel;
    std::atomic<bool> finished{false};
    std::atomic<const decoder::Decoding*> decoding{nullptr};
    decoder::DecodeOutcome outcome;
};

bool Form1::isDecoding() const { return m_decodeRun != nullptr; }

// The window stops waiting at once; the worker notices the flag within a few milliseconds of work
// and ends on its own, and the next decode (or the window's end) waits for that.
void Form1::cancelDecode()
{
    if (!m_decodeRun)
        return;
    m_decodeRun->cancel.cancel();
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
    run->request.equation = m_Text4->text().toStdU16String();
    run->request.separator = m_Text2->text().toStdU16String();
    run->encoded = m_Text1->text();
    run->request.decimalSeparator = m_decimalSeparator;
    run->request.keepSkipped = ListedSkipped;
    run->engines = m_services.engineFactory;
    m_decodeRun = run;

    QEventLoop loop;
    m_decodeWait = &loop;
    auto blocker = std::make_unique<InputBlocker>(this);
    const quint64 generation = ++m_decodeGeneration;
    m_decodeWorker = std::thread([this, run, generation] {
        decoder::Decoding decoding(std::move(run->request), run->engines, &run->cancel);
        run->decoding = &decoding;
        run->outcome = decoding.finish(view(run->encoded));
        run->decoding = nullptr;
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
        const size_t total = size_t(run->encoded.size());
        const decoder::Decoding* decoding = run->decoding;
        const uint64_t done = decoding ? decoding->consumed() : 0;
        dialog->setValue(total ? int(double(done) / double(total) * ProgressSteps) : 0);
    });
    progressTimer.start(ProgressDelayMs);

    // The loop also ends when the application quits, as it does once the window is closed.
    if (!run->finished)
        loop.exec();
    m_decodeWait = nullptr;
    progressTimer.stop();
    dialog.reset();
    blocker.reset();
    m_decodeRun.reset();
    if (!run->finished || run->cancel.cancelled()) {
        run->cancel.cancel();
        return;
    }
    finishDecodeWorker();
    applyDecoded(std::move(run->outcome));
}

// Focus, then the message, then the caption, as the window always did.
void Form1::applyDecoded(decoder::DecodeOutcome outcome)
{
    switch (outcome.end) {
    case decoder::DecodeEnd::Cancelled: return;
    case decoder::DecodeEnd::EmptySeparator:
        m_Text2->setFocus();
        showMessage(QString::fromStdU16String(decoder::missingSeparatorMessage()));
        return;
    case decoder::DecodeEnd::NoEngine:
        showMessage(QString::fromStdU16String(
            decoder::engineUnavailableMessage(outcome.engineError.value_or(script::Error{}))));
        return;
    case decoder::DecodeEnd::NoToken:
        m_Text4->setFocus();
        showMessage(QString::fromStdU16String(decoder::missingTokenMessage()));
        m_lblOutput->setCaption(QString());
        setSkipped({});
        return;
    case decoder::DecodeEnd::SeparatorNotFound:
    case decoder::DecodeEnd::Done: break;
    }
    m_lblOutput->setCaption(QString::fromStdU16String(outcome.text));
    setSkipped(std::move(outcome.summary));
}
