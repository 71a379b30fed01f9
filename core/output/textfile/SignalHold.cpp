// Holding termination signals: this thread's mask, plus a noting handler for the other threads.
#include "core/output/textfile/SignalHold.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace textfile {

namespace {

constexpr int kHeld[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kHeldCount = int(std::size(kHeld));

std::mutex g_mutex; // guards the two below
int g_holds = 0;
struct sigaction g_saved[kHeldCount];
bool g_replaced[kHeldCount];

// Touched by the handler, hence lock-free atomics only.
std::atomic<bool> g_active{false};
std::atomic<unsigned> g_noted{0};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void noteSignal(int signal)
{
    for (int i = 0; i < kHeldCount; ++i) {
        if (kHeld[i] != signal)
            continue;
        const unsigned bit = 1u << i;
        g_noted.fetch_or(bit);
        // Taken just as the last hold ended: that hold or this handler raises it again, not both.
        if (!g_active.load() && (g_noted.fetch_and(~bit) & bit))
            kill(getpid(), signal);
    }
}

} // namespace

SignalHold::SignalHold()
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kHeld)
        sigaddset(&held, signal);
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
    for (int i = 0; i < kHeldCount; ++i) {
        struct sigaction current {};
        sigaction(kHeld[i], nullptr, &current);
        // An ignored signal stays ignored: there is nothing to hold back.
        g_replaced[i] = (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_IGN;
        if (!g_replaced[i])
            continue;
        struct sigaction note {};
        note.sa_handler = noteSignal;
        sigfillset(&note.sa_mask);
        note.sa_flags = SA_RESTART;
        sigaction(kHeld[i], &note, &g_saved[i]);
    }
}

SignalHold::~SignalHold()
{
    unsigned noted = 0;
    {
        std::lock_guard lock(g_mutex);
        if (--g_holds == 0) {
            for (int i = 0; i < kHeldCount; ++i)
                if (g_replaced[i])
                    sigaction(kHeld[i], &g_saved[i], nullptr);
            g_active.store(false);
            noted = g_noted.exchange(0);
        }
    }
    for (int i = 0; i < kHeldCount; ++i)
        if (noted & (1u << i))
            kill(getpid(), kHeld[i]);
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
