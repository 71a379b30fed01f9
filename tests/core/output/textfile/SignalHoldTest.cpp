// Signals and the file-size limit during a real save in a child process: the file ends with its
// old bytes or those plus the whole record, and a signal still ends the process with its status.
#include "core/output/textfile/SignalHold.h"
#include "tests/core/output/textfile/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testing_support;

extern char** environ;

namespace {

constexpr size_t kRecordLetters = 1 << 20;
const std::string kOld = "old line\r\n";

struct Child {
    pid_t pid = -1;
    int toChild = -1;   // its standard input
    int fromChild = -1; // its standard output
    int errors = -1;    // its standard error
};

Child start(const std::vector<std::string>& arguments)
{
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The child starts with the default actions and an empty mask, whatever this process has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv{const_cast<char*>(TESSOLIN_APPEND_CHILD)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Child child;
    EXPECT_EQ(posix_spawn(&child.pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    child.toChild = in[1];
    child.fromChild = out[0];
    child.errors = err[0];
    return child;
}

// True once the child has reached its pause point ('m' half the record written, 'c' the file
// created) and waits; false if it ended or took too long.
bool waitUntilPaused(const Child& child, char mark)
{
    pollfd ready{child.fromChild, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, 60000) == 1 && read(child.fromChild, &byte, 1) == 1 && byte == mark;
}

struct Ended {
    int status = 0;
    std::string errors;
};

Ended finish(Child& child)
{
    close(child.toChild);
    Ended ended;
    char buffer[4096];
    for (ssize_t n; (n = read(child.errors, buffer, sizeof buffer)) > 0;)
        ended.errors.append(buffer, size_t(n));
    waitpid(child.pid, &ended.status, 0);
    close(child.fromChild);
    close(child.errors);
    return ended;
}

struct SignalRow {
    int signal;
    bool secondThread; // the signal is then taken by a thread other than the saving one
    bool limitCutsTheRecord;
    // The save creates the file and the signal comes before the write, rather than half-way
    // through the record appended to an existing file.
    bool createsTheFile = false;
};

std::string signalName(int signal)
{
    if (signal == SIGRTMAX)
        return "RTMAX";
    if (signal >= SIGRTMIN)
        return "RTMIN_plus_" + std::to_string(signal - SIGRTMIN);
    return sigabbrev_np(signal);
}

std::string rowName(const testing::TestParamInfo<SignalRow>& info)
{
    std::string name = signalName(info.param.signal);
    name += info.param.secondThread ? "_TwoThreads" : "_OneThread";
    name += info.param.limitCutsTheRecord ? "_RecordCutBack" : "_RecordWhole";
    if (info.param.createsTheFile)
        name += "_AfterTheCreate";
    return name;
}

class SignalDuringTheSave : public testing::TestWithParam<SignalRow> {};

// The signal waits for the record (or its cut-back), so the file never ends torn, and a file the
// save created is never left empty; then it ends the process as it would have.
TEST_P(SignalDuringTheSave, WaitsForTheRecordThenEndsTheProcess)
{
    const SignalRow& row = GetParam();
    TempFolder folder;
    const std::string old = row.createsTheFile ? "" : kOld;
    if (!row.createsTheFile)
        writeBytes(folder / "log.txt", old);
    std::vector<std::string> arguments{(folder / "log.txt").string(),
        std::to_string(kRecordLetters), "--pause", row.createsTheFile ? "created" : "mid"};
    if (row.secondThread)
        arguments.push_back("--thread");
    if (row.limitCutsTheRecord) {
        arguments.push_back("--limit");
        arguments.push_back(std::to_string(old.size() + kRecordLetters * 3 / 4));
    }
    Child child = start(arguments);

    ASSERT_TRUE(waitUntilPaused(child, row.createsTheFile ? 'c' : 'm')) << finish(child).errors;
    ASSERT_EQ(kill(child.pid, row.signal), 0);
    const char go = 'g';
    ASSERT_EQ(write(child.toChild, &go, 1), 1);
    Ended ended = finish(child);

    EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == row.signal)
        << "status " << ended.status << ": " << ended.errors;
    std::string expected = old;
    if (!row.limitCutsTheRecord)
        expected += std::string(kRecordLetters, 'x') + "\r\n";
    ASSERT_EQ(std::filesystem::exists(folder / "log.txt"), !expected.empty());
    std::string bytes = readBytes(folder / "log.txt");
    EXPECT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected);
}

// Every asynchronous signal whose default action ends the process; of the real-time ones, the
// first and the last.
std::vector<int> terminatingSignals()
{
    return {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGVTALRM,
        SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX};
}

std::vector<SignalRow> signalRows()
{
    std::vector<SignalRow> rows;
    for (int signal : terminatingSignals())
        for (bool secondThread : {false, true})
            for (bool cut : {false, true})
                rows.push_back({signal, secondThread, cut});
    for (int signal : {SIGTERM, SIGALRM, SIGRTMIN})
        for (bool secondThread : {false, true})
            for (bool cut : {false, true})
                rows.push_back({signal, secondThread, cut, true});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalDuringTheSave, testing::ValuesIn(signalRows()), rowName);

// The signals that report a fault of the saving thread itself are neither blocked nor caught
// during a hold, so that such a fault still ends the process at once.
TEST(SignalHold, LeavesTheSynchronousSignalsAlone)
{
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
        struct sigaction before {
        }, during{};
        sigset_t mask;
        sigaction(signal, nullptr, &before);
        {
            textfile::SignalHold hold;
            pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            sigaction(signal, nullptr, &during);
        }
        EXPECT_FALSE(sigismember(&mask, signal)) << sigabbrev_np(signal);
        EXPECT_EQ(during.sa_handler, before.sa_handler) << sigabbrev_np(signal);
    }
}

// Without a signal, the file-size limit is a failed save (SIGXFSZ does not end the process) that
// leaves an existing file as it was and removes a new one.
TEST(FileSizeLimit, IsAFailedSaveNotAKilledProcess)
{
    for (bool existing : {true, false}) {
        TempFolder folder;
        if (existing)
            writeBytes(folder / "log.txt", kOld);
        Child child = start({(folder / "log.txt").string(), std::to_string(kRecordLetters),
            "--limit", std::to_string(kOld.size() + 100)});
        Ended ended = finish(child);

        EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 1)
            << "status " << ended.status;
        EXPECT_NE(ended.errors.find(std::strerror(EFBIG)), std::string::npos) << ended.errors;
        EXPECT_EQ(std::filesystem::exists(folder / "log.txt"), existing);
        if (existing) {
            EXPECT_EQ(readBytes(folder / "log.txt"), kOld);
        }
    }
}

volatile std::sig_atomic_t g_hangups = 0;
void countHangup(int) { g_hangups = g_hangups + 1; }

// Saves from two threads at once: a signal waits for the last hold to end, reaches the handler
// the program had, and each thread gets its own mask back.
TEST(SignalHold, OverlappingHoldsFromTwoThreads)
{
    struct sigaction counting {
    }, before{};
    counting.sa_handler = countHangup;
    sigaction(SIGHUP, &counting, &before);
    sigset_t interrupt, mask;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &mask);
    g_hangups = 0;

    std::optional<textfile::SignalHold> mine(std::in_place);
    std::thread other([] {
        textfile::SignalHold theirs;
        kill(getpid(), SIGHUP);
    });
    other.join();
    EXPECT_EQ(g_hangups, 0);
    mine.reset();
    EXPECT_EQ(g_hangups, 1);

    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, countHangup);
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, &mask, &after);
    EXPECT_TRUE(sigismember(&after, SIGINT));
    EXPECT_FALSE(sigismember(&after, SIGHUP));
    sigaction(SIGHUP, &before, nullptr);
}

} // namespace
