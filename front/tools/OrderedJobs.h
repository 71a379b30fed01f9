// tessolin-decode -j: inputs worked on by several threads, their output written in input order.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace cli {

// Where the tool's standard output and standard error go from the running thread.
class StandardStreams {
public:
    virtual ~StandardStreams() = default;
    // 0, or the errno of the failed write; once it failed, every later call answers it too.
    virtual int out(std::string_view bytes) = 0;
    virtual void err(std::string_view bytes) = 0;
    // Input bytes read, for the progress line.
    virtual void read(size_t bytes) = 0;
    // Waits until every earlier job is done, for work that must happen in input order (a save);
    // false when the job no longer counts.
    virtual bool awaitTurn() = 0;
    // After awaitTurn, what out() gathered is written now, for a caller that holds the
    // termination signals over several writes (a failure shows in the next out()).
    virtual void flush() = 0;
};

// The running job's streams on a worker thread of runInOrder; elsewhere straight to the
// descriptors.
StandardStreams& standardStreams();

struct JobsOptions {
    size_t jobs = 1;
    // What the jobs that wait for an earlier one may hold, in all; a job that would pass it waits
    // for its turn.
    size_t heldBytes = size_t(64) << 20;
    // Files done of the total and megabytes per second on standard error, once the work lasts
    // more than a second; the caller checks that standard error is a terminal.
    bool progress = false;
};

struct JobsDone {
    size_t counted = 0;  // the jobs up to and including the first that stopped, or all
    int outputError = 0; // the errno of a write to standard output that failed, or 0
};

// Runs work(index, worker) for every index below `count`, `jobs` at a time, each on a worker
// thread numbered below `jobs`. What a job writes through standardStreams() reaches the
// descriptors as if the jobs had run one after the other in index order: straight through for
// the first job not yet done, held for the others. When work answers true (stop), the jobs after
// that one count for nothing: none is started any more, and what they write is dropped (their
// writes to standard output fail with ECANCELED, so they end soon). Standard output is written in
// large writes, each at most a tenth of a second late, the last before this returns.
JobsDone runInOrder(size_t count, const JobsOptions& options,
    const std::function<bool(size_t index, size_t worker)>& work);

// The number of processors this process may run on.
size_t availableCores();

} // namespace cli
