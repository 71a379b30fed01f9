// The background runner: a job runs off the window's thread, reports its end once, and a cancel
// reaches the job through its token while the window stops waiting at once.
#include "front/app/BackgroundRun.h"

#include "tests/front/app/TestApplication.h"

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Works until its token is set, and says that it saw it.
void untilCancelled(const decoder::CancelToken& cancel, std::atomic<bool>& saw)
{
    while (!cancel.cancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saw = true;
}

TEST(BackgroundRun, StartedJobEndsOnceAndCancelReachesItsToken)
{
    testApplication();
    BackgroundRun run;
    QSignalSpy finished(&run, &BackgroundRun::finished);
    std::atomic<bool> ran = false;
    ASSERT_TRUE(run.start([&](const decoder::CancelToken&) { ran = true; }));
    EXPECT_TRUE(run.running());
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(run.running());
    EXPECT_EQ(finished.takeFirst().at(0).toBool(), false);

    std::atomic<bool> saw = false;
    ASSERT_TRUE(
        run.start([&](const decoder::CancelToken& cancel) { untilCancelled(cancel, saw); }));
    EXPECT_FALSE(run.start([](const decoder::CancelToken&) {})) << "one job at a time";
    run.cancel();
    EXPECT_FALSE(run.running());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.takeFirst().at(0).toBool(), true);
    // The next job waits for the cancelled one's worker.
    ASSERT_TRUE(run.start([&](const decoder::CancelToken&) { EXPECT_TRUE(saw); }));
    ASSERT_TRUE(finished.wait(5000));
    QTest::qWait(20);
    EXPECT_EQ(finished.size(), 1) << "the cancelled job's own end is not reported again";
}

TEST(BackgroundRun, ProgressIsPolledOnlyAfterTheDelay)
{
    testApplication();
    BackgroundRun run;
    run.setProgressDelay(std::chrono::milliseconds(50));
    QSignalSpy progressed(&run, &BackgroundRun::progressed);
    std::atomic<bool> saw = false;
    run.start([&](const decoder::CancelToken& cancel) { untilCancelled(cancel, saw); },
        [] { return 0.25; });
    QTest::qWait(20);
    EXPECT_EQ(progressed.size(), 0);
    ASSERT_TRUE(progressed.wait(2000));
    EXPECT_EQ(progressed.takeFirst().at(0).toDouble(), 0.25);
    run.cancel();
}

// The box shows after the delay; its Cancel ends the wait with false and sets the token.
TEST(BackgroundRun, WaitingShowsTheBoxWhoseCancelStopsTheJob)
{
    testApplication();
    QWidget window;
    window.show();
    BackgroundRun run;
    run.setProgressDelay(std::chrono::milliseconds(20));
    EXPECT_TRUE(run.runAndWait(&window, "Working...", [](const decoder::CancelToken&) {}));

    std::atomic<bool> saw = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = window.findChild<QProgressDialog*>(); box && box->isVisible()) {
            EXPECT_EQ(box->labelText(), "Working...");
            box->cancel();
        }
    });
    timer.start();
    EXPECT_FALSE(run.runAndWait(&window, "Working...",
        [&](const decoder::CancelToken& cancel) { untilCancelled(cancel, saw); }));
    timer.stop();
    EXPECT_FALSE(run.running());
    EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr);
}

TEST(BackgroundRun, DestroyingTheRunnerCancelsAndWaits)
{
    testApplication();
    std::atomic<bool> saw = false;
    {
        BackgroundRun run;
        run.start([&](const decoder::CancelToken& cancel) { untilCancelled(cancel, saw); });
    }
    EXPECT_TRUE(saw);
}

} // namespace
