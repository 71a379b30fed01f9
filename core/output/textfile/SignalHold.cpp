// Holding termination signals: this thread's mask, plus a noting handler for the other threads.
#include "core/output/textfile/SignalHold.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace textfile {

namespace {

// One bit per signal number, bit n - 1 for signal n.
static_assert(NSIG - 1 <= 64);

struct HeldSignals {
    HeldSignals()
    {
        sigemptyset(&set);
        for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE,
                 SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT})
            add(signal);
        // SIGRTMIN already leaves out the ones the C library keeps for its threads.
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
            add(signal);
    }
    void add(int signal)
    {
        numbers[count++] = signal;
        sigaddset(&set, signal);
    }
    int numbers[NSIG] = {};
    int count = 0;
    sigset_t set;
};

// Made before main, while one thread runs, so the handler never meets it half built.
const HeldSignals g_held;

std::mutex g_mutex; // guards the three below
int g_holds = 0;
struct sigaction g_saved[NSIG];
bool g_replaced[NSIG];

// Touched by the handler, hence lock-free atomics only.
std::atomic<bool> g_active{false};
std::atomic<std::uint64_t> g_noted{0};
static_assert(
    std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr std::uint64_t bitOf(int signal) { return std::uint64_t(1) << (signal - 1); }

void noteSignal(int signal)
{
    const std::uint64_t bit = bitOf(signal);
    g_noted.fetch_or(bit);
    // Taken just as the last hold ended: that hold or this handler raises it again, not both.
    if (!g_active.load() && (g_noted.fetch_and(~bit) & bit))
        kill(getpid(), signal);
}

} // namespace

SignalHold::SignalHold()
{
    sigset_t held = g_held.set;
    sigaddset(&held, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &held, &m_previousMask);
    // A size signal that the caller already held or had pending is theirs, not ours to drop.
    sigset_t pending;
    sigpending(&pending);
    m_dropSizeSignal = !sigismember(&m_previousMask, SIGXFSZ) && !sigismember(&pending, SIGXFSZ);

    std::lock_guard lock(g_mutex);
    if (g_holds++ != 0)
        return;
    g_active.store(true);
    struct sigaction note {};
    note.sa_handler = noteSignal;
    sigfillset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    // One call per signal, as a hold may come with every write: the noting handler goes in and
    // the action it replaces comes back.
    for (int i = 0; i < g_held.count; ++i) {
        const int signal = g_held.numbers[i];
        struct sigaction& saved = g_saved[signal];
        sigaction(signal, &note, &saved);
        // An ignored signal stays ignored: there is nothing to hold back.
        g_replaced[signal] = (saved.sa_flags & SA_SIGINFO) != 0 || saved.sa_handler != SIG_IGN;
        if (!g_replaced[signal])
            sigaction(signal, &saved, nullptr);
    }
}

SignalHold::~SignalHold()
{
    std::uint64_t noted = 0;
    {
        std::lock_guard lock(g_mutex);
        if (--g_holds == 0) {
            for (int i = 0; i < g_held.count; ++i)
                if (const int signal = g_held.numbers[i]; g_replaced[signal])
                    sigaction(signal, &g_saved[signal], nullptr);
            g_active.store(false);
            noted = g_noted.exchange(0);
        }
    }
    for (int i = 0; i < g_held.count; ++i)
        if (noted & bitOf(g_held.numbers[i]))
            kill(getpid(), g_held.numbers[i]);
    if (m_dropSizeSignal) {
        sigset_t size;
        sigemptyset(&size);
        sigaddset(&size, SIGXFSZ);
        const timespec now{};
        sigtimedwait(&size, nullptr, &now);
    }
    // Signals that waited in this thread's mask take effect here.
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

} // namespace textfile
