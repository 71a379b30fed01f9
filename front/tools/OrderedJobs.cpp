// tessolin-decode -j: inputs worked on by several threads, their output written in input order.
#include "front/tools/OrderedJobs.h"

#include "core/output/textfile/SignalHold.h"
#include "front/tools/WriteAll.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cli {

namespace {

// 0 or the errno. Termination signals wait until the bytes are all written, so that a run cut
// short leaves whole records and whole JSON lines.
int writeWhole(int fd, std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    const textfile::SignalHold hold;
    return writeAll(fd, bytes);
}

class Direct final : public StandardStreams {
public:
    int out(std::string_view bytes) override
    {
        if (m_error == 0)
            m_error = writeWhole(STDOUT_FILENO, bytes);
        return m_error;
    }
    void err(std::string_view bytes) override { (void)writeWhole(STDERR_FILENO, bytes); }
    void read(size_t) override {}
    bool awaitTurn() override { return true; }
    void flush() override {}

private:
    int m_error = 0;
};

thread_local StandardStreams* t_streams = nullptr;

using Clock = std::chrono::steady_clock;

constexpr size_t kGathered = size_t(256) << 10;
constexpr auto kLatency = std::chrono::milliseconds(100);
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

class Scheduler {
public:
    Scheduler(size_t count, const JobsOptions& options) :
        m_count(count), m_options(options), m_stopAt(count), m_start(Clock::now())
    {
    }

    // The next index to work on, or `m_count` when there is none. Waits while the jobs begun run
    // too far ahead of the first one not done, which bounds what is kept per job.
    size_t take()
    {
        std::unique_lock lock(m_mutex);
        m_turn.wait(
            lock, [&] { return m_next >= m_stopAt || m_next < m_head + m_options.jobs * 64; });
        if (m_next >= m_stopAt)
            return m_count;
        m_slots.emplace_back();
        return m_next++;
    }

    int out(size_t index, std::string_view bytes)
    {
        {
            std::unique_lock lock(m_mutex);
            if (index > m_stopAt)
                return ECANCELED;
            if (m_outError != 0)
                return m_outError;
            if (index != m_head && bytes.size() > heldRoom()) {
                m_turn.wait(lock, [&] { return index == m_head || index > m_stopAt; });
                if (index > m_stopAt)
                    return ECANCELED;
            }
            if (index != m_head) {
                hold(index, Stream::Out, bytes);
                return 0;
            }
            toOut(bytes, nullptr);
        }
        send();
        const std::lock_guard lock(m_mutex);
        return m_outError;
    }

    void err(size_t index, std::string_view bytes)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (index > m_stopAt)
                return;
            if (index != m_head) {
                hold(index, Stream::Err, bytes);
                return;
            }
            toErr(bytes, nullptr);
        }
        send();
    }

    void read(size_t bytes) { m_read.fetch_add(bytes, std::memory_order_relaxed); }

    bool awaitTurn(size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_turn.wait(lock, [&] { return index == m_head || index > m_stopAt; });
        return index <= m_stopAt;
    }

    void flush(size_t index)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (index == m_head)
                flushOut();
        }
        send();
    }

    void done(size_t index, bool stop)
    {
        {
            const std::lock_guard lock(m_mutex);
            finish(index, stop);
        }
        send();
    }

    void workerEnded()
    {
        const std::lock_guard lock(m_mutex);
        ++m_workersEnded;
        m_watcher.notify_one();
    }

    // Draws the progress line now and then until every worker has ended.
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (m_workersEnded < m_options.jobs) {
            m_watcher.wait_for(lock, std::chrono::milliseconds(100));
            if (Clock::now() - m_lastOut >= kLatency)
                flushOut();
            if (m_options.progress && Clock::now() - m_lastProgress >= kProgressEvery)
                drawProgress();
            lock.unlock();
            send();
            lock.lock();
        }
        flushOut();
        clearProgress();
        lock.unlock();
        send();
    }

    int outputError() const { return m_outError; }

    size_t counted() const { return std::min(m_count, m_stopAt + 1); }

private:
    enum class Stream { Out, Err };

    struct Slot {
        std::vector<std::pair<Stream, std::string>> held;
        size_t size = 0;
        bool done = false;
    };

    Slot& slot(size_t index) { return m_slots[index - m_head]; }

    // Under the lock: the job at `index` is done.
    void finish(size_t index, bool stop)
    {
        slot(index).done = true;
        if (stop && index < m_stopAt)
            m_stopAt = index;
        // The jobs done at the head leave; the next one's kept output is written and from then
        // on it writes straight through.
        while (!m_slots.empty()) {
            Slot& first = m_slots.front();
            if (m_head <= m_stopAt)
                release(first);
            first.held.clear();
            m_held -= first.size;
            first.size = 0;
            if (!first.done)
                break;
            m_slots.pop_front();
            ++m_head;
            ++m_finished;
        }
        m_turn.notify_all();
    }

    size_t heldRoom() const { return m_options.heldBytes - std::min(m_held, m_options.heldBytes); }

    void hold(size_t index, Stream stream, std::string_view bytes)
    {
        Slot& s = slot(index);
        if (!s.held.empty() && s.held.back().first == stream)
            s.held.back().second += bytes;
        else
            s.held.emplace_back(stream, std::string(bytes));
        s.size += bytes.size();
        m_held += bytes.size();
    }

    // What the job at the head kept while it waited, written now that its turn has come.
    void release(Slot& s)
    {
        for (auto& [stream, bytes] : s.held) {
            if (stream == Stream::Err)
                toErr(bytes, &bytes);
            else
                toOut(bytes, &bytes);
        }
        s.held.clear();
    }

    // A write, in the order of the others; the bytes are `owned` or stay the caller's until it
    // has called send().
    struct Outgoing {
        int fd;
        std::string owned;
        std::string_view borrowed;
        std::string_view bytes() const { return owned.empty() ? borrowed : owned; }
    };

    void queue(int fd, std::string_view bytes, std::string* owner)
    {
        if (bytes.empty())
            return;
        if (owner)
            m_outbox.push_back({fd, std::move(*owner), {}});
        else
            m_outbox.push_back({fd, {}, bytes});
    }

    // The writes queued so far, made outside m_mutex (a pipe that is slow to read blocks only
    // the writer, and the workers go on), one writer at a time and in the order queued; each
    // thread that queued one calls this before it returns.
    void send()
    {
        const std::lock_guard writing(m_writeMutex);
        std::vector<Outgoing> batch;
        int error = 0;
        {
            const std::lock_guard lock(m_mutex);
            batch.swap(m_outbox);
            error = m_outError;
        }
        if (batch.empty())
            return;
        for (const Outgoing& write : batch) {
            if (write.fd != STDOUT_FILENO)
                (void)writeWhole(write.fd, write.bytes());
            else if (error == 0)
                error = writeWhole(write.fd, write.bytes());
        }
        const std::lock_guard lock(m_mutex);
        if (m_outError == 0)
            m_outError = error;
    }

    // Standard output is gathered into large writes, each one written at most a tenth of a
    // second after its first bytes came; every write holds the termination signals back, which
    // costs more than the write itself when it is small. `owner`, when given, holds the bytes and
    // may give them up.
    void toOut(std::string_view bytes, std::string* owner)
    {
        if (m_outError != 0)
            return;
        if (m_gathered.empty())
            m_lastOut = Clock::now();
        if (bytes.size() >= kGathered) {
            flushOut();
            clearProgress();
            queue(STDOUT_FILENO, bytes, owner);
            return;
        }
        m_gathered += bytes;
        if (m_gathered.size() >= kGathered || Clock::now() - m_lastOut >= kLatency)
            flushOut();
    }

    void flushOut()
    {
        if (m_gathered.empty())
            return;
        clearProgress();
        queue(STDOUT_FILENO, m_gathered, &m_gathered);
        m_gathered = std::string();
    }

    // A message comes after the output written before it.
    void toErr(std::string_view bytes, std::string* owner)
    {
        flushOut();
        clearProgress();
        queue(STDERR_FILENO, bytes, owner);
    }

    void drawProgress()
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        if (seconds < 1)
            return;
        const double megabytes = double(m_read.load(std::memory_order_relaxed)) / 1e6;
        char line[128];
        const int n =
            std::snprintf(line, sizeof line, "\rtessolin-decode: %zu of %zu files, %.1f MB/s\033[K",
                m_finished, m_count, megabytes / seconds);
        std::string shown(line, size_t(n));
        queue(STDERR_FILENO, shown, &shown);
        m_progressShown = true;
        m_lastProgress = Clock::now();
    }

    void clearProgress()
    {
        if (!m_progressShown)
            return;
        m_progressShown = false;
        queue(STDERR_FILENO, "\r\033[K", nullptr);
    }

    const size_t m_count;
    const JobsOptions m_options;
    std::mutex m_mutex;
    std::condition_variable m_turn;
    // Apart from m_turn, which every job's end wakes: woken as often, the watcher would take the
    // lock from the workers each time.
    std::condition_variable m_watcher;
    std::deque<Slot> m_slots; // from the head to the last job begun
    size_t m_head = 0;        // the first job not done
    size_t m_next = 0;        // the first job not begun
    size_t m_stopAt;          // the first job that stopped, or m_count
    size_t m_held = 0;
    size_t m_finished = 0;
    size_t m_workersEnded = 0;
    int m_outError = 0;
    bool m_progressShown = false;
    std::string m_gathered; // standard output not written yet
    std::vector<Outgoing> m_outbox;
    std::mutex m_writeMutex; // taken before m_mutex, never after
    Clock::time_point m_lastOut;
    Clock::time_point m_lastProgress;
    std::atomic<size_t> m_read{0};
    const Clock::time_point m_start;
};

class JobStreams final : public StandardStreams {
public:
    JobStreams(Scheduler& scheduler, size_t index) : m_scheduler(scheduler), m_index(index) {}
    int out(std::string_view bytes) override { return m_scheduler.out(m_index, bytes); }
    void err(std::string_view bytes) override { m_scheduler.err(m_index, bytes); }
    void read(size_t bytes) override { m_scheduler.read(bytes); }
    bool awaitTurn() override { return m_scheduler.awaitTurn(m_index); }
    void flush() override { m_scheduler.flush(m_index); }

private:
    Scheduler& m_scheduler;
    size_t m_index;
};

} // namespace

StandardStreams& standardStreams()
{
    static Direct direct;
    return t_streams ? *t_streams : direct;
}

JobsDone runInOrder(size_t count, const JobsOptions& options,
    const std::function<bool(size_t index, size_t worker)>& work)
{
    JobsOptions used = options;
    used.jobs = std::max<size_t>(1, std::min(options.jobs, count));
    Scheduler scheduler(count, used);
    std::vector<std::thread> workers;
    for (size_t worker = 0; worker < used.jobs; ++worker) {
        workers.emplace_back([&, worker] {
            for (size_t index; (index = scheduler.take()) < count;) {
                JobStreams streams(scheduler, index);
                t_streams = &streams;
                const bool stop = work(index, worker);
                t_streams = nullptr;
                scheduler.done(index, stop);
            }
            scheduler.workerEnded();
        });
    }
    scheduler.watch();
    for (std::thread& worker : workers)
        worker.join();
    return {scheduler.counted(), scheduler.outputError()};
}

size_t availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return size_t(std::max(1, CPU_COUNT(&set)));
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

} // namespace cli
