// tessolin-decode over many inputs: the folder walk, the jobs' output in input order, JSON lines.
#include "front/tools/FileWalk.h"
#include "front/tools/JsonLines.h"
#include "front/tools/OrderedJobs.h"
#include "tests/core/output/textfile/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

namespace fs = std::filesystem;

// The paths a walk returned, in its order, and its failures written as "path: errno" so that both
// can be compared as plain strings.
struct Walked {
    std::vector<std::string> files;
    std::vector<std::string> failed;
};

Walked walk(const std::vector<std::string>& inputs, cli::WalkOptions options)
{
    Walked out;
    out.files = cli::walkInputs(inputs, options, [&](const std::string& path, int error) {
        out.failed.push_back(path + ": " + std::to_string(error));
    });
    return out;
}

TEST(FileWalk, PathOrderLinksAndFailures)
{
    const TempFolder dir;
    const std::string top = dir.path().string();
    fs::create_directories(dir / "a/sub");
    fs::create_directories(dir / "b");
    for (const char* name : {"a/x.txt", "a/sub/y", "a/B", "b/z"})
        writeBytes(dir / name, "1");
    // Link targets are relative to the folder that holds the link: b/link reaches the file
    // a/x.txt, a/sub/up leads back to a and so forms a loop, and b/dangling leads nowhere.
    fs::create_symlink("../a/x.txt", dir / "b/link");
    fs::create_symlink("..", dir / "a/sub/up");
    fs::create_symlink("missing", dir / "b/dangling");
    ::mkfifo((dir / "b/fifo").c_str(), 0600);

    // The flags are recursion, then following links. The inputs keep their given order, b before
    // a, while the paths inside a folder are sorted by byte value, which puts "B" before "sub" and
    // "x.txt". Links and the fifo are left out without being reported.
    const Walked plain = walk({top + "/b", top + "/a"}, {true, false});
    EXPECT_EQ(plain.files,
        (std::vector<std::string>{top + "/b/z", top + "/a/B", top + "/a/sub/y", top + "/a/x.txt"}));
    EXPECT_TRUE(plain.failed.empty());

    // The trailing slash must not be doubled in the results. With links followed, b/link is listed
    // under its own name, the loop through a/sub/up adds no file twice, and the dangling link is
    // reported as ENOENT.
    const Walked followed = walk({top + "/"}, {true, true});
    EXPECT_EQ(followed.files,
        (std::vector<std::string>{
            top + "/a/B", top + "/a/sub/y", top + "/a/x.txt", top + "/b/link", top + "/b/z"}));
    EXPECT_EQ(followed.failed,
        (std::vector<std::string>{top + "/b/dangling: " + std::to_string(ENOENT)}));

    // Without -r, and for names that are not folders, the inputs stay as given.
    EXPECT_EQ(walk({top + "/a", "-", "nowhere"}, {false, false}).files,
        (std::vector<std::string>{top + "/a", "-", "nowhere"}));
    // A link named as an input is kept even though links are not followed, and a missing name is
    // passed on without a check here.
    EXPECT_EQ(walk({"-", "nowhere", top + "/b/link"}, {true, false}).files,
        (std::vector<std::string>{"-", "nowhere", top + "/b/link"}));
}

// Standard output and standard error of this process sent to files while it lives.
class Captured {
public:
    // The real descriptors are duplicated in the initializers, before the body points 1 and 2 at
    // the files; restore() needs those duplicates.
    explicit Captured(const TempFolder& dir) :
        m_out(dir / "out"), m_err(dir / "err"), m_savedOut(::dup(1)), m_savedErr(::dup(2))
    {
        const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close(out);
        ::close(err);
    }
    ~Captured() { restore(); }

    // Can be called early to read the files and again by the destructor: the second call finds -1
    // and returns, so descriptors are not closed twice.
    void restore()
    {
        if (m_savedOut < 0)
            return;
        ::dup2(m_savedOut, 1);
        ::dup2(m_savedErr, 2);
        ::close(m_savedOut);
        ::close(m_savedErr);
        m_savedOut = m_savedErr = -1;
    }
    std::string out() const { return readBytes(m_out); }
    std::string err() const { return readBytes(m_err); }

private:
    fs::path m_out, m_err;
    int m_savedOut, m_savedErr;
};

// What job `index` writes: a few pieces on both streams, with pauses that shuffle the jobs.
void writeJob(size_t index, unsigned seed)
{
    // Seeded from the job and not from the worker, so a job writes the same bytes whichever thread
    // runs it. Seed 2 and job 7 give 2007; indexes below 1000 keep the seeds' ranges apart.
    std::mt19937 random(seed * 1000 + unsigned(index));
    // The loop below includes its upper bound, so 0 to 3 here means one to four pieces.
    const size_t pieces = random() % 4;
    for (size_t piece = 0; piece <= pieces; ++piece) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        // The filler letter follows the index, wrapping after 26: job 27 writes "27:" and then a
        // run of b.
        cli::standardStreams().out(std::to_string(index) + ":" +
            std::string(random() % 3000, char('a' + index % 26)) + "\n");
        if (random() % 3 == 0)
            cli::standardStreams().err("e" + std::to_string(index) + "\n");
    }
}

// Runs the jobs with both streams captured and returns what reached standard output and standard
// error. The default stopAt matches no index, so all the jobs count.
std::pair<std::string, std::string> runJobs(
    size_t count, cli::JobsOptions options, unsigned seed, size_t stopAt = SIZE_MAX)
{
    const TempFolder dir;
    Captured captured(dir);
    const size_t counted = cli::runInOrder(count, options, [&](size_t index, size_t worker) {
        EXPECT_LT(worker, options.jobs);
        writeJob(index, seed);
        return index == stopAt;
    }).counted;
    // Restored before the check below, so that a failure message reaches the real output and not
    // the captured file.
    captured.restore();
    // The stopping job itself counts: stopAt 4 among 10 jobs gives 5.
    EXPECT_EQ(counted, stopAt < count ? stopAt + 1 : count);
    return {captured.out(), captured.err()};
}

TEST(OrderedJobs, OutputIsTheSameWhateverTheNumberOfJobs)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // One worker gives the reference output. The options are the number of workers, the bytes
        // of output that may wait, and whether to show progress.
        const auto alone = runJobs(60, {1, size_t(64) << 20, false}, seed);
        // Room for a few pieces only, so that most jobs wait for their turn.
        EXPECT_EQ(runJobs(60, {8, 10000, false}, seed), alone);
        // Sixty jobs write well under a megabyte, so here the limit of 64 MiB is never reached.
        EXPECT_EQ(runJobs(60, {8, size_t(64) << 20, false}, seed), alone);
        // More workers than jobs, and a limit of zero bytes, must still finish with the same
        // output.
        EXPECT_EQ(runJobs(3, {16, 0, false}, seed), runJobs(3, {1, 0, false}, seed));
    }
}

TEST(OrderedJobs, JobsAfterTheOneThatStopsCountForNothing)
{
    const auto alone = runJobs(10, {1, size_t(64) << 20, false}, 7, 4);
    // With six workers, jobs past index 4 may already have run when it stops; their output must be
    // dropped, so the larger count makes no difference.
    EXPECT_EQ(runJobs(40, {6, size_t(64) << 20, false}, 7, 4), alone);
    // The filler is letters only, so "5:" could come only from a job's own prefix.
    EXPECT_EQ(alone.first.find("5:"), std::string::npos);
    EXPECT_NE(alone.first.find("4:"), std::string::npos);
}

// The progress line shows only after a second; the caller decides whether standard error is a
// terminal, so here it is a file.
TEST(OrderedJobs, ProgressAfterASecondThenCleared)
{
    const TempFolder dir;
    Captured captured(dir);
    // One worker at 600 ms a job ends job 0 before the first second and job 1 after about 1.2
    // seconds, so a progress line is due before job 2 reports.
    cli::runInOrder(3, {1, 0, true}, [&](size_t index, size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        cli::standardStreams().read(1000000);
        cli::standardStreams().err("done " + std::to_string(index) + "\n");
        return false;
    });
    captured.restore();
    const std::string err = captured.err();
    EXPECT_TRUE(err.starts_with("done 0\n")) << err;
    EXPECT_NE(err.find(" of 3 files, "), std::string::npos) << err;
    // The drawn line ends with an erase to the end of the line; a carriage return and another
    // erase then clear it before "done 2" is written in its place.
    EXPECT_NE(err.find(" MB/s\033[K\r\033[Kdone 2\n"), std::string::npos) << err;
    // No line is left drawn when the work ends.
    EXPECT_TRUE(err.ends_with("done 2\n") || err.ends_with(" MB/s\033[K\r\033[K")) << err;
}

TEST(JsonLine, FieldsAndEscapes)
{
    cli::JsonLine line;
    // The lone 0xFF is not valid UTF-8 and becomes U+FFFD, control character 1 is escaped while
    // 0x7F stays raw, and the score is rounded to three decimals. The hex bytes need an explicit
    // length because they start with a NUL.
    line.bytes("file", "d\xC3\xA9j\xFF\"\\.txt")
        .number("offset", 12)
        .text("text", u"a\tb\r\n\x01\x7F\u20AC\U0001F600")
        .hex("hex", std::string("\x00\x80\xFFZ", 4))
        .score("score", -2.1536);
    EXPECT_EQ(line.finish(),
        "{\"file\":\"d\xC3\xA9j\xEF\xBF\xBD\\\"\\\\.txt\",\"offset\":12,"
        "\"text\":\"a\\tb\\r\\n\\u0001\x7F\xE2\x82\xAC\xF0\x9F\x98\x80\",\"hex\":\"0080ff5a\","
        "\"score\":-2.154}\n");
    // The flag selects UTF-8; without it the euro sign is the single Windows-1252 byte 0x80.
    EXPECT_EQ(cli::outputBytes(u"A\u20AC\u00FF", false), "A\x80\xFF");
    EXPECT_EQ(cli::outputBytes(u"A\u20AC", true), "A\xE2\x82\xAC");
}

} // namespace
