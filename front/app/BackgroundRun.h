// One long job off the window's thread: the worker, its cancel token, its progress polled, and,
// for a job the window waits on, the input blocker and the progress box that shows after a delay.
#pragma once

#include "core/decoder/CancelToken.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class QEventLoop;
class QWidget;

class BackgroundRun : public QObject {
    Q_OBJECT

public:
    // Runs on the worker thread; it should read the token every few milliseconds of work.
    using Work = std::function<void(const decoder::CancelToken& cancel)>;
    // Polled on the window's thread while the work runs: the part done, from 0 to 1.
    using Progress = std::function<double()>;
    // Polled with the progress: a line the box shows under its label (why the job takes long),
    // or nothing.
    using Note = std::function<QString()>;

    static constexpr std::chrono::milliseconds kDefaultProgressDelay{500};

    explicit BackgroundRun(QObject* parent = nullptr);
    // Cancels a job still running and waits for its worker.
    ~BackgroundRun() override;

    // How long a job runs before its progress shows (the box, or progressed()).
    void setProgressDelay(std::chrono::milliseconds delay) { m_progressDelay = delay; }

    // Starts `work` and returns at once; finished() follows on this thread. Only one job at a time:
    // false while another runs.
    bool start(Work work, Progress progress = {});
    // Starts `work` and returns once it has ended, the event loop running meanwhile: `window`
    // paints but takes no input, and after the delay a "Tessolin" box shows `label`, the progress
    // and Cancel (and the note under the label once there is one), and comes to the front when
    // the window is clicked or typed at. True when the work ran to its end; false when it was
    // cancelled (by the box, cancel() or the application quitting) or another job runs.
    bool runAndWait(
        QWidget* window, const QString& label, Work work, Progress progress = {}, Note note = {});

    // Sets the token and stops waiting at once; the worker ends on its own, and the next job (or
    // the destructor) waits for it.
    void cancel();
    bool running() const { return m_job != nullptr; }

signals:
    // Every few tens of milliseconds once the delay has passed, for a job begun with start().
    void progressed(double part);
    // Once per job, when it has ended or was cancelled.
    void finished(bool cancelled);

private:
    struct Job {
        decoder::CancelToken cancel;
        std::atomic<bool> done{false};
    };

    void ended(const std::shared_ptr<Job>& job);
    void stop(bool cancelled);

    std::shared_ptr<Job> m_job; // the job running, from the window's view
    Progress m_progress;
    std::thread m_worker; // a cancelled job's may still be ending
    QEventLoop* m_wait = nullptr;
    std::chrono::milliseconds m_progressDelay = kDefaultProgressDelay;
    bool m_waited = false; // the job is runAndWait's, whose box shows the progress
};
