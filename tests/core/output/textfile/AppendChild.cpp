// A save in a process of its own, for the signal tests: appends one record of N letters to a file,
// optionally stopping halfway through the write until told to go on.
//   tessolin_append_child FILE N [--pause mid|created] [--limit BYTES] [--thread]
// --pause    at half the record (mid) or once the new file is made (created), writes 'm' or 'c'
//            to standard output and waits for a byte on standard input; --limit sets the
//            file-size limit; --thread starts an idle second thread that leaves the termination
//            signals unblocked, as a windowing toolkit's threads do.
// Exit status: 0 saved, 1 not saved (the message on standard error), 2 wrong use.
#include "core/output/LogData.h"
#include "core/output/textfile/PosixFileSystem.h"

#include "base/codepage/Utf8.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string path = argv[1];
    const size_t length = std::strtoull(argv[2], nullptr, 10);
    textfile::PosixFileSystem::Options options;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--pause" && i + 1 < argc) {
            using Pause = textfile::PosixFileSystem::Pause;
            const std::string at = argv[++i];
            if (at != "mid" && at != "created")
                return 2;
            const Pause stop = at == "mid" ? Pause::MidRecord : Pause::Created;
            options.pause = [stop, mark = at[0]](Pause point) {
                if (point != stop)
                    return;
                char byte = mark;
                if (write(STDOUT_FILENO, &byte, 1) != 1 || read(STDIN_FILENO, &byte, 1) != 1)
                    _exit(2);
            };
        } else if (option == "--limit" && i + 1 < argc) {
            struct rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = std::strtoull(argv[++i], nullptr, 10);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
        } else if (option == "--thread") {
            std::thread([] {
                for (;;)
                    ::pause();
            }).detach();
        } else {
            return 2;
        }
    }
    // A SIGQUIT would otherwise leave a core dump behind.
    prctl(PR_SET_DUMPABLE, 0);

    textfile::PosixFileSystem files(options);
    const std::u16string name = codepage::fromUtf8(path);
    if (auto failure = output::LogData(files, name, std::u16string(length, u'x'))) {
        std::fprintf(stderr, "%s\n", output::describeFailure(*failure, name).c_str());
        return 1;
    }
    return 0;
}
