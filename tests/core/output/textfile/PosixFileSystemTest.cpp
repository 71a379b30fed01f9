// The POSIX text-file component against real files.
#include "core/output/textfile/PosixFileSystem.h"
#include "base/codepage/Utf8.h"
#include "core/output/textfile/Encoding.h"
#include "tests/core/output/textfile/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace textfile;
using namespace testing_support;

namespace {

TEST(Encoding, Windows1252OneBytePerCharacter)
{
    struct Row {
        const char* name;
        std::u16string text;
        std::string want;
    };
    for (const Row& row : {
             Row{"ascii", u"Hi", "Hi"},
             Row{"latin1", u"\u00e9\u00ff\u00a0", "\xe9\xff\xa0"},
             Row{"high range", u"\u20ac\u2122\u0178", "\x80\x99\x9f"},
             Row{"undefined bytes kept", u"\u0081\u008d\u008f\u0090\u009d", "\x81\x8d\x8f\x90\x9d"},
             Row{"no byte", u"a\u0100\u4e2db", "a??b"},
             Row{"surrogate pair is one character", u"x\U0001F600y", "x?y"},
             Row{"lone surrogate", u"x\xd800y", "x?y"},
             Row{"nul kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
         }) {
        EXPECT_EQ(toWindows1252(row.text), row.want) << row.name;
    }
}

TEST(Encoding, Utf8ForFileNames)
{
    struct Row {
        const char* name;
        std::u16string text;
        std::string want;
    };
    for (const Row& row : {
             Row{"ascii", u"/tmp/a.txt", "/tmp/a.txt"},
             Row{"two bytes", u"\u00fc", "\xc3\xbc"},
             Row{"three bytes", u"\u6587", "\xe6\x96\x87"},
             Row{"four bytes", u"\U0001F600", "\xf0\x9f\x98\x80"},
             Row{"lone surrogate", u"a\xdc00", "a\xef\xbf\xbd"},
         }) {
        EXPECT_EQ(codepage::toUtf8(row.text), row.want) << row.name;
    }
}

TEST(PosixFileSystem, ExistenceCreationAndRemoval)
{
    TempFolder folder;
    PosixFileSystem files;
    writeBytes(folder / "full", "data");

    EXPECT_TRUE(files.fileexists(u16(folder / "full")));
    EXPECT_FALSE(files.fileexists(u16(folder.path())));
    EXPECT_FALSE(files.fileexists(u16(folder / "none")));
    EXPECT_TRUE(files.fileexists(u"/dev/full"));

    CreatedFile created = files.CreateTextFile(u16(folder / "new"));
    EXPECT_EQ(created.error, 0);
    EXPECT_TRUE(created.made);
    EXPECT_EQ(std::filesystem::file_size(folder / "new"), 0u);
    CreatedFile taken = files.CreateTextFile(u16(folder / "full"));
    EXPECT_EQ(taken.error, EEXIST);
    EXPECT_FALSE(taken.made);
    EXPECT_EQ(readBytes(folder / "full"), "data");

    // Only the file that was created goes, and only while it is empty.
    EXPECT_EQ(files.DeleteEmptyFile(u16(folder / "full"), created.id).outcome, Removal::NotOurs);
    writeBytes(folder / "new", "x");
    EXPECT_EQ(files.DeleteEmptyFile(u16(folder / "new"), created.id).outcome, Removal::KeptWritten);
    EXPECT_EQ(readBytes(folder / "new"), "x");
    writeBytes(folder / "new", "");
    EXPECT_EQ(files.DeleteEmptyFile(u16(folder / "new"), created.id).outcome, Removal::Removed);
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));
    EXPECT_EQ(files.DeleteEmptyFile(u16(folder / "new"), created.id).outcome, Removal::NotOurs);
}

TEST(PosixFileSystem, OpeningNeverCreates)
{
    TempFolder folder;
    PosixFileSystem files;
    OpenedStream opened = files.OpenTextFile(u16(folder / "none"), IOMode::ForAppending, false);
    EXPECT_EQ(opened.stream, nullptr);
    EXPECT_EQ(opened.error, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(folder / "none"));
}

// A file that refuses to grow past a size, as a nearly full disk would.
TEST(PosixFileSystem, RecordCutShortIsTakenBackOut)
{
    TempFolder folder;
    PosixFileSystem files;
    writeBytes(folder / "log", "before\r\n");
    OpenedStream opened = files.OpenTextFile(u16(folder / "log"), IOMode::ForAppending, false);
    ASSERT_NE(opened.stream, nullptr);

    // No SIGXFSZ handling here: the component must keep the limit from ending the process.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 12;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    WriteResult written = opened.stream->WriteLine(u"a line longer than four bytes");
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(written.outcome, WriteOutcome::Failed);
    EXPECT_EQ(written.error, EFBIG);
    EXPECT_EQ(written.cutBackError, 0);
    EXPECT_EQ(opened.stream->Close(), 0);
    EXPECT_EQ(readBytes(folder / "log"), "before\r\n");
}

// Several programs saving to one file at once: every line arrives whole.
TEST(PosixFileSystem, ConcurrentAppendersNeverInterleave)
{
    TempFolder folder;
    std::u16string path = u16(folder / "shared.txt");
    writeBytes(folder / "shared.txt", "");
    constexpr int kWriters = 4, kLines = 100, kLength = 20000;

    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The others hold the lock nearly all the time; waiting is not what is tested here.
            PosixFileSystem files({std::chrono::minutes(1), {}, {}});
            std::u16string line(kLength, char16_t(u'a' + w));
            int failures = 0;
            for (int i = 0; i < kLines; ++i) {
                OpenedStream opened = files.OpenTextFile(path, IOMode::ForAppending, false);
                failures += !opened.stream ||
                    opened.stream->WriteLine(line).outcome != WriteOutcome::Written ||
                    opened.stream->Close();
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string bytes = readBytes(folder / "shared.txt");
    ASSERT_EQ(bytes.size(), size_t(kWriters * kLines * (kLength + 2)));
    for (size_t at = 0; at < bytes.size(); at += kLength + 2) {
        std::string_view line(bytes.data() + at, kLength + 2);
        ASSERT_EQ(line.find_first_not_of(line[0]), size_t(kLength)) << "line at byte " << at;
        ASSERT_EQ(line.substr(kLength), "\r\n");
    }
}

} // namespace
