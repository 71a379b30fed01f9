// Termination signals held back while a record is written, so that none can cut it in half.
#pragma once

#include <csignal>

namespace textfile {

// While one lives, every asynchronous signal whose default action ends the process waits (HUP,
// INT, QUIT, TERM, ALRM, USR1, USR2, PIPE, VTALRM, PROF, XCPU, IO, PWR, STKFLT and the real-time
// signals): blocked in this thread, and only noted when another thread takes them. When the last
// hold in the process ends, the actions they had come back and each noted signal is raised again,
// so it takes effect as it would have (a default action ends the process with that signal's
// status). The synchronous ones (SEGV, BUS, FPE, ILL, TRAP, SYS, ABRT) report a fault of the
// thread itself and are left alone. SIGXFSZ is blocked too, so that passing the file-size limit
// fails the write with EFBIG; the one that the write raised is dropped. Safe from any thread,
// also when holds overlap.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t m_previousMask;
    bool m_dropSizeSignal;
};

} // namespace textfile
