// tessolin-decode's inputs: the folders walked, the inputs shared out to the jobs, the exit status.
#include "front/tools/InputJobs.h"

#include "front/tools/DecodeReport.h"
#include "front/tools/FileWalk.h"
#include "front/tools/OrderedJobs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace cli {

namespace {

// A walk that comes upon the file standard output goes to would read what it writes.
void dropTheOutput(std::vector<std::string>& inputs, bool& failed)
{
    struct stat output {};
    if (::fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode))
        return;
    std::erase_if(inputs, [&](const std::string& input) {
        struct stat status {};
        if (input == "-" || ::stat(input.c_str(), &status) != 0 || status.st_dev != output.st_dev ||
            status.st_ino != output.st_ino)
            return false;
        standardStreams().err(
            std::string(kDecodeProgram) + ": " + input + ": input file is also the output\n");
        failed = true;
        return true;
    });
}

} // namespace

int eachInput(const DecodeArguments& arguments, const std::function<InputWorker()>& makeWorker)
{
    bool walkFailed = false;
    std::vector<std::string> inputs =
        walkInputs(arguments.inputs, WalkOptions{arguments.recursive, arguments.followLinks},
            [&](const std::string& path, int error) {
                standardStreams().err(
                    std::string(kDecodeProgram) + ": " + path + ": " + std::strerror(error) + "\n");
                walkFailed = true;
            });
    if (inputs.empty() && !arguments.recursive)
        inputs.push_back("-");
    if (arguments.recursive)
        dropTheOutput(inputs, walkFailed);

    JobsOptions options;
    options.jobs = arguments.jobs ? arguments.jobs : availableCores();
    options.heldBytes = options.jobs * (size_t(8) << 20);
    options.progress = ::isatty(STDERR_FILENO) == 1;
    std::vector<InputWorker> workers(options.jobs);
    std::vector<InputVerdict> verdicts(inputs.size());
    const JobsDone done = runInOrder(inputs.size(), options, [&](size_t index, size_t worker) {
        // Memory that runs out fails that input alone: a record is built before its file is
        // touched, and the next input may well fit.
        try {
            if (!workers[worker])
                workers[worker] = makeWorker();
            verdicts[index] = workers[worker](inputs[index]);
        } catch (const std::bad_alloc&) {
            standardStreams().err(std::string(kDecodeProgram) + ": " + inputName(inputs[index]) +
                ": " + std::strerror(ENOMEM) + "\n");
            verdicts[index] = {kDecodeFailure};
        }
        return verdicts[index].stop;
    });

    int status = walkFailed ? kDecodeFailure : kDecodeDone;
    bool found = false;
    for (size_t i = 0; i < done.counted; ++i) {
        if (verdicts[i].stop)
            return verdicts[i].status;
        if (verdicts[i].status != kDecodeDone)
            status = kDecodeFailure;
        found = found || verdicts[i].found;
    }
    // The last output is written once the jobs are done; no job saw it fail.
    if (done.outputError != 0) {
        standardStreams().err(std::string(kDecodeProgram) +
            ": writing the output failed: " + std::strerror(done.outputError) + "\n");
        return kDecodeFailure;
    }
    if (arguments.recursive && (arguments.extract || arguments.rewrite) && !found &&
        status == kDecodeDone) {
        standardStreams().err(std::string(kDecodeProgram) +
            (arguments.extract ? ": no character-code array found in "
                               : ": nothing to replace in ") +
            std::to_string(inputs.size()) + (inputs.size() == 1 ? " file\n" : " files\n"));
        status = kDecodeFailure;
    }
    return status;
}

} // namespace cli
