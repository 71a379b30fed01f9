// Decode, run by Command1: a snapshot of the boxes decoded on a worker thread while the window keeps
// painting but takes no command; then focus, message and caption in that order.
#include "front/app/Form1.h"

#include "core/decoder/DecimalSeparator.h"
#include "core/decoder/Decode.h"
#include "front/app/ExactTextEdit.h"
#include "front/app/PreviewLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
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
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_window)
                return true;
            break;
        default: break;
        }
        return false;
    }

private:
    QWidget* m_window;
};

constexpr int ProgressDelayMs = 500;
constexpr int ProgressEveryMs = 30;
constexpr int ProgressSteps = 1000;

} // namespace

// What the worker and the window share for one decode.
struct Form1::DecodeRun {
    std::atomic<bool> cancel{false};
    std::atomic<size_t> done{0};
    std::atomic<size_t> total{0};
    decoder::DecodeResult result;
};

bool Form1::isDecoding() const { return m_decodeRun != nullptr; }

void Form1::cancelDecode()
{
    if (m_decodeRun)
        m_decodeRun->cancel = true;
}

void Form1::closeEvent(QCloseEvent* event)
{
    cancelDecode();
    QWidget::closeEvent(event);
}

void Form1::Command1_Click()
{
    if (m_decodeRun)
        return;
    // Copies of the texts share their storage with the boxes: a snapshot costs nothing.
    const QString equation = m_Text4->text();
    const QString separator = m_Text2->text();
    const QString encoded = m_Text1->text();

    auto run = std::make_shared<DecodeRun>();
    m_decodeRun = run;
    decoder::DecodeOptions options;
    options.decimalSeparator = decoder::userDecimalSeparator();
    options.progress = [run](size_t done, size_t total) {
        run->done = done;
        run->total = total;
        return !run->cancel.load(std::memory_order_relaxed);
    };

    QEventLoop loop;
    InputBlocker blocker(this);
    std::thread worker([&] {
        run->result = decoder::decode(
            view(encoded), view(separator), view(equation), m_services.engineFactory, options);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    std::unique_ptr<QProgressDialog> dialog;
    QTimer progressTimer;
    QObject::connect(&progressTimer, &QTimer::timeout, &loop, [&] {
        if (!dialog) {
            dialog = std::make_unique<QProgressDialog>(
                QStringLiteral("Decoding..."), QStringLiteral("Cancel"), 0, ProgressSteps, this);
            dialog->setWindowTitle(QStringLiteral("Tessolin"));
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoReset(false);
            dialog->setAutoClose(false);
            QObject::connect(
                dialog.get(), &QProgressDialog::canceled, &loop, [run] { run->cancel = true; });
            dialog->show();
            progressTimer.setInterval(ProgressEveryMs);
        }
        if (dialog->wasCanceled())
            run->cancel = true;
        const size_t total = run->total;
        dialog->setValue(total ? int(double(run->done) / double(total) * ProgressSteps) : 0);
    });
    progressTimer.start(ProgressDelayMs);

    // The loop also ends when the application quits (the window was closed); the decode is then
    // cancelled and waited for.
    loop.exec();
    run->cancel = run->cancel || !isVisible();
    worker.join();
    progressTimer.stop();
    dialog.reset();
    m_decodeRun.reset();
    if (run->cancel)
        return;

    const decoder::DecodeResult& result = run->result;
    switch (result.focus) {
    case decoder::FocusTarget::Text2: m_Text2->setFocus(); break;
    case decoder::FocusTarget::Text4: m_Text4->setFocus(); break;
    case decoder::FocusTarget::None: break;
    }
    if (result.message)
        showMessage(QString::fromStdU16String(*result.message));
    if (result.caption)
        m_lblOutput->setCaption(QString::fromStdU16String(*result.caption));
}
