// One long job off the window's thread: the worker, its cancel token, its progress polled, and,
// for a job the window waits on, the input blocker and the progress box that shows after a delay.
#include "front/app/BackgroundRun.h"

#include "front/app/SmallWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int ProgressEveryMs = 30;
constexpr int ProgressSteps = 1000;

// Swallows the user's input to the window (not to the progress box) while a job runs: a second
// Decode or a Save Output would act on a preview that is about to change.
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

} // namespace

BackgroundRun::BackgroundRun(QObject* parent) : QObject(parent) {}

BackgroundRun::~BackgroundRun()
{
    if (m_job)
        m_job->cancel.cancel();
    if (m_worker.joinable())
        m_worker.join();
}

bool BackgroundRun::start(Work work, Progress progress)
{
    if (m_job)
        return false;
    if (m_worker.joinable())
        m_worker.join();
    auto job = std::make_shared<Job>();
    m_job = job;
    m_progress = std::move(progress);
    m_waited = false;
    m_worker = std::thread([this, job, work = std::move(work)] {
        work(job->cancel);
        job->done = true;
        // Queued: dropped if this object is gone, ignored if the job was cancelled meanwhile.
        QMetaObject::invokeMethod(
            this, [this, job] { ended(job); }, Qt::QueuedConnection);
    });

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer, job] {
        if (m_job != job) {
            timer->deleteLater();
            return;
        }
        timer->setInterval(ProgressEveryMs);
        if (!m_waited)
            emit progressed(m_progress ? m_progress() : 0.0);
    });
    timer->start(m_progressDelay);
    return true;
}

void BackgroundRun::ended(const std::shared_ptr<Job>& job)
{
    if (m_job == job)
        stop(false);
}

void BackgroundRun::cancel()
{
    if (m_job) {
        m_job->cancel.cancel();
        stop(true);
    }
}

void BackgroundRun::stop(bool cancelled)
{
    m_job.reset();
    m_progress = {};
    if (m_wait)
        m_wait->quit();
    emit finished(cancelled);
}

bool BackgroundRun::runAndWait(
    QWidget* window, const QString& label, Work work, Progress progress, Note note)
{
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(true);
    const QMetaObject::Connection noted =
        connect(this, &BackgroundRun::finished, this, [cancelled](bool was) { *cancelled = was; });
    if (!start(std::move(work), progress)) {
        disconnect(noted);
        return false;
    }
    m_waited = true;
    const std::shared_ptr<Job> job = m_job;

    QEventLoop loop;
    m_wait = &loop;
    InputBlocker blocker(window);
    std::unique_ptr<QProgressDialog> dialog;
    QTimer boxTimer;
    connect(&boxTimer, &QTimer::timeout, &loop, [&] {
        if (!dialog) {
            dialog = std::make_unique<QProgressDialog>(
                label, QStringLiteral("Cancel"), 0, ProgressSteps, window);
            giveSmallWindowLook(dialog.get(), window);
            dialog->setWindowTitle(QStringLiteral("Tessolin"));
            // Not modal: Qt drops the window system's close request for a window that a modal
            // dialog blocks, and the close button must cancel. The input blocker keeps the
            // window from taking commands instead.
            dialog->setWindowModality(Qt::NonModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoReset(false);
            dialog->setAutoClose(false);
            connect(dialog.get(), &QProgressDialog::canceled, this, &BackgroundRun::cancel);
            dialog->show();
            // The box is not modal, so the window can be activated; input to it brings the box
            // back to the front, where Escape and Cancel reach it.
            blocker.setOnBlocked([&dialog] {
                if (dialog) {
                    dialog->raise();
                    dialog->activateWindow();
                }
            });
            boxTimer.setInterval(ProgressEveryMs);
        }
        if (dialog->wasCanceled())
            cancel();
        if (m_job != job)
            return;
        dialog->setValue(int((progress ? progress() : 0.0) * ProgressSteps));
        if (note) {
            const QString line = note();
            const QString text = line.isEmpty() ? label : label + QLatin1Char('\n') + line;
            if (dialog->labelText() != text)
                dialog->setLabelText(text);
        }
    });
    boxTimer.start(m_progressDelay);

    // The loop also ends when the application quits, as it does once the window is closed.
    if (m_job == job)
        loop.exec();
    m_wait = nullptr;
    boxTimer.stop();
    dialog.reset();
    disconnect(noted);
    if (m_job == job) {
        // The application quit under us.
        job->cancel.cancel();
        m_job.reset();
        return false;
    }
    return !*cancelled;
}
