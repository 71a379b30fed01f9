// The text appender against real files, and with each step made to fail.
#include "core/output/LogData.h"
#include "base/codepage/Windows1252.h"
#include "core/output/textfile/PosixFileSystem.h"
#include "tests/core/output/textfile/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <mutex>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace output;
using namespace testing_support;
using textfile::Errno;

namespace {

// Runs LogData, which appends a text as Windows-1252 bytes and a CR LF to a file, and checks both
// the result it returns and the bytes left on disk. Plain cases use the real file system in a
// temporary folder. Failures come in at two depths: scripted() replaces single system calls
// beneath PosixFileSystem, while FaultyFileSystem wraps the whole component and can fail a step or
// let another program act just before it. The last tests cover a lock that is never released, two
// saves at once and the wording of failures.
std::u16string allCodes()
{
    std::u16string text;
    // Each byte gives one character, so the text has 255 of them, in the same order as the bytes
    // of allBytes(). NUL is left out of both.
    for (int code = 1; code <= 255; ++code)
        text.push_back(codepage::windows1252ToUnicode(uint8_t(code)));
    return text;
}

// What saving allCodes() must put before the line end: the bytes 1 to 255 in order.
std::string allBytes()
{
    std::string bytes;
    for (int code = 1; code <= 255; ++code)
        bytes.push_back(char(code));
    return bytes;
}

// One append to a real file. An empty string in `before` means that an empty file exists, which is
// a different case from nullopt.
struct AppendRow {
    const char* name;
    std::optional<std::string> before; // nullopt: no file yet
    std::u16string text;
    std::string after;
};

class Appending : public testing::TestWithParam<AppendRow> {};

TEST_P(Appending, FileHoldsItsOldBytesThenTheRecord)
{
    const AppendRow& row = GetParam();
    TempFolder folder;
    auto path = folder / "out.txt";
    if (row.before)
        writeBytes(path, *row.before);
    textfile::PosixFileSystem files;

    // LogData returns nullopt on success and a SaveFailure otherwise.
    EXPECT_EQ(LogData(files, u16(path), row.text), std::nullopt);

    EXPECT_EQ(readBytes(path), row.after);
}

// The row with the byte order mark shows that old content does not choose the encoding: after
// UTF-8 text the new character still goes in as the single byte E9. Line breaks inside the text
// stay as they are, and a character without a byte becomes a question mark. The binary row gives
// its lengths, 3 and 6, because a plain literal would end at the leading NUL.
INSTANTIATE_TEST_SUITE_P(Cases, Appending,
    testing::Values(AppendRow{"NewFile", std::nullopt, u"Hi", "\x48\x69\r\n"},
        AppendRow{"NewFileEmptyPreview", std::nullopt, u"", "\r\n"},
        AppendRow{"ExistingEmptyFile", "", u"Hi", "Hi\r\n"},
        AppendRow{"ExistingLines", "one\r\ntwo\r\n", u"Hi", "one\r\ntwo\r\nHi\r\n"},
        AppendRow{"NoFinalLineEndIsContinued", "one\r\ntwo", u"Hi", "one\r\ntwoHi\r\n"},
        AppendRow{"ByteOrderMarkUntouched", "\xEF\xBB\xBF\xC3\xA9\r\n", u"\u00e9",
            "\xEF\xBB\xBF\xC3\xA9\r\n\xE9\r\n"},
        AppendRow{
            "BinaryContentKept", std::string("\0\xff\r", 3), u"x", std::string("\0\xff\rx\r\n", 6)},
        AppendRow{"EveryCodeComesBackAsItsByte", std::nullopt, allCodes(), allBytes() + "\r\n"},
        AppendRow{"LineBreaksInTheText", std::nullopt, u"a\r\nb\nc", "a\r\nb\nc\r\n"},
        AppendRow{"CharacterWithoutAByte", std::nullopt, u"\u4e2d\u00e9", "?\xe9\r\n"}),
    [](const testing::TestParamInfo<AppendRow>& info) { return std::string(info.param.name); });

TEST(LogData, TwoSavesGiveTwoLinesInOrder)
{
    TempFolder folder;
    textfile::PosixFileSystem files;
    std::u16string path = u16(folder / "out.txt");
    EXPECT_EQ(LogData(files, path, u"Hi"), std::nullopt);
    // This save finds the file that the first one created, so it must append and not start the
    // file again.
    EXPECT_EQ(LogData(files, path, u"Hi"), std::nullopt);
    EXPECT_EQ(readBytes(folder / "out.txt"), "Hi\r\nHi\r\n");
}

TEST(LogData, NameInAnyScriptIsUsedExactly)
{
    TempFolder folder;
    textfile::PosixFileSystem files;
    // The last four bytes are one character beyond U+FFFF. It takes a surrogate pair in the UTF-16
    // path, so the pair must be joined again to reach the right folder.
    std::filesystem::path sub = folder.path() /
        std::filesystem::u8path("\xD0\x94\xD0\xB0 \xE6\x96\x87\xE5\xAD\x97 \xF0\x9F\x98\x80");
    std::filesystem::create_directory(sub);
    EXPECT_EQ(LogData(files, u16(sub / "\xC3\xA9t\xC3\xA9.txt"), u"Hi"), std::nullopt);
    EXPECT_EQ(readBytes(sub / std::filesystem::u8path("\xC3\xA9t\xC3\xA9.txt")), "Hi\r\n");
}

// A failure that the real system gives, with no fault put in: `prepare` arranges the folder so
// that the save cannot go through, and the other fields are the expected report.
struct FailureRow {
    const char* name;
    std::function<std::filesystem::path(const TempFolder&)> prepare; // gives the path to save to
    SaveStep step;
    Errno error;
    FileFate fate;
    // Set where only permission bits cause the failure; the row is skipped for root.
    bool needsPermissionChecks = false;
};

class FailingOnTheSystem : public testing::TestWithParam<FailureRow> {};

TEST_P(FailingOnTheSystem, ReportsTheStepAndLeavesNothingBehind)
{
    const FailureRow& row = GetParam();
    if (row.needsPermissionChecks && geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind root";
    TempFolder folder;
    std::filesystem::path path = row.prepare(folder);
    // Counted after `prepare`, so what it made belongs to the baseline and only something that the
    // save leaves behind or removes changes the number.
    auto entriesBefore = std::distance(std::filesystem::directory_iterator(folder.path()), {});
    textfile::PosixFileSystem files;

    std::optional<SaveFailure> failure = LogData(files, u16(path), u"Hi");

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->step, row.step);
    EXPECT_EQ(failure->error, row.error) << std::strerror(failure->error);
    EXPECT_EQ(failure->fate, row.fate);
    // The read-only row took the write permission away, and without it the entries in the folder
    // could not be deleted.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), entriesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingOnTheSystem,
    testing::Values(FailureRow{"ReadOnlyFolder",
                        [](const TempFolder& f) {
                            // Read and search permission stay, so the folder can still be listed
                            // and paths in it looked up; adding an entry is what fails.
                            std::filesystem::permissions(f.path(),
                                std::filesystem::perms::owner_read |
                                    std::filesystem::perms::owner_exec);
                            return f / "out.txt";
                        },
                        SaveStep::Create, EACCES, FileFate::NoneCreated, true},
        FailureRow{"PathBelowARegularFile",
            [](const TempFolder& f) {
                // A regular file in the middle of a path gives ENOTDIR, while the missing folder
                // in the next row gives ENOENT.
                writeBytes(f / "plain", "x");
                return f / "plain" / "out.txt";
            },
            SaveStep::Create, ENOTDIR, FileFate::NoneCreated},
        FailureRow{"MissingFolder", [](const TempFolder& f) { return f / "gone" / "out.txt"; },
            SaveStep::Create, ENOENT, FileFate::NoneCreated},
        FailureRow{"LinkToNowhere",
            [](const TempFolder& f) {
                // The link's name is taken although its target is missing. The row expects the
                // failure at Open, and the unchanged entry count shows that the target was not
                // created through the link.
                std::filesystem::create_symlink(f / "gone", f / "link");
                return f / "link";
            },
            SaveStep::Open, ENOENT, FileFate::NoneCreated}),
    [](const testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// Anything but a regular file is refused at once, and not a byte goes to it.
struct RefusedRow {
    const char* name;
    // Makes the target and gives its path; may leave a descriptor to read back in `reader`.
    std::function<std::filesystem::path(const TempFolder&, int& reader)> prepare;
    // Expected in the failure too, where it gives the reason for the refusal, as `error` is 0 in
    // these cases.
    textfile::FileKind kind;
};

class NotARegularFile : public testing::TestWithParam<RefusedRow> {};

TEST_P(NotARegularFile, IsRefusedAtOnceAndGetsNothing)
{
    const RefusedRow& row = GetParam();
    TempFolder folder;
    int reader = -1;
    std::filesystem::path path = row.prepare(folder, reader);
    textfile::PosixFileSystem files;

    alarm(30); // a save that blocks ends the test run instead of hanging it
    auto start = std::chrono::steady_clock::now();
    std::optional<SaveFailure> failure = LogData(files, u16(path), u"Hi");
    auto took = std::chrono::steady_clock::now() - start;
    // Cancels the alarm, which would otherwise end the process during a later test.
    alarm(0);

    // The alarm catches a save that never returns; this bound also catches one that waits for a
    // while and then gives up.
    EXPECT_LT(took, std::chrono::seconds(1));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->step, SaveStep::Open);
    // Zero means that the path was refused for what it is, and not because a system call failed.
    EXPECT_EQ(failure->error, 0) << std::strerror(failure->error);
    EXPECT_EQ(failure->kind, row.kind);
    EXPECT_EQ(failure->fate, FileFate::NothingWritten);
    // Stays -1 in the rows that have no other end to look at.
    if (reader >= 0) {
        char byte;
        // Both descriptors are non-blocking, so neither call waits. accept() gives -1 if nobody
        // connected; read() gives 0 without a writer, or -1 if one has the pipe open but sent
        // nothing.
        if (row.kind == textfile::FileKind::Socket)
            EXPECT_LT(accept(reader, nullptr, nullptr), 0) << "someone connected";
        else
            EXPECT_LE(read(reader, &byte, 1), 0) << "a byte came through";
        close(reader);
    }
}

// Binding creates the socket's entry in the folder. The descriptor goes to the caller, who has to
// close it.
int listeningSocket(const std::filesystem::path& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure was zeroed and the copy stops one byte short of the array, so the path ends in
    // NUL. A longer path would be cut, so the temporary folder's path has to be short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd, 1), 0);
    return fd;
}

INSTANTIATE_TEST_SUITE_P(Cases, NotARegularFile,
    testing::Values(RefusedRow{"PipeWithoutReader",
                        [](const TempFolder& f, int&) {
                            // With no reader, a plain open for writing would block and a
                            // non-blocking one would fail with ENXIO. The row accepts neither: it
                            // wants error 0 and the pipe's kind.
                            EXPECT_EQ(mkfifo((f / "pipe").c_str(), 0600), 0);
                            return f / "pipe";
                        },
                        textfile::FileKind::NamedPipe},
        RefusedRow{"PipeWithReader",
            [](const TempFolder& f, int& reader) {
                EXPECT_EQ(mkfifo((f / "pipe").c_str(), 0600), 0);
                // Opened without blocking, as a plain open for reading would wait for a writer.
                // With this reader in place an open for writing could succeed, so the row shows
                // that the pipe is refused even then.
                reader = open((f / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                return f / "pipe";
            },
            textfile::FileKind::NamedPipe},
        RefusedRow{"LinkToAPipe",
            [](const TempFolder& f, int&) {
                EXPECT_EQ(mkfifo((f / "pipe").c_str(), 0600), 0);
                // The expected kind is that of the target, so the link has to be followed before
                // the kind is judged.
                std::filesystem::create_symlink(f / "pipe", f / "link");
                return f / "link";
            },
            textfile::FileKind::NamedPipe},
        RefusedRow{"NullDevice",
            [](const TempFolder&, int&) { return std::filesystem::path("/dev/null"); },
            textfile::FileKind::CharacterDevice},
        RefusedRow{"FullDevice",
            [](const TempFolder&, int&) { return std::filesystem::path("/dev/full"); },
            textfile::FileKind::CharacterDevice},
        RefusedRow{"Folder",
            [](const TempFolder& f, int&) {
                std::filesystem::create_directory(f / "sub");
                return f / "sub";
            },
            textfile::FileKind::Folder},
        RefusedRow{"Socket",
            [](const TempFolder& f, int& reader) {
                // Kept open during the save so that the socket is really listening and a
                // connection attempt would show up in accept().
                reader = listeningSocket(f / "sock");
                return f / "sock";
            },
            textfile::FileKind::Socket}),
    [](const testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

// The real component with its write, flush and truncate calls scripted to fail.
struct CallFaults {
    size_t maxWrite = SIZE_MAX; // bytes that one write takes at most
    std::optional<size_t> writeFailsAt =
        std::nullopt; // bytes of the record that get through before the error
    // The errno that goes with the failed write; it has no effect unless writeFailsAt is set.
    Errno writeError = 0;
    // Zero leaves the call to the real system, here and for truncateError.
    Errno flushError = 0;
    Errno truncateError = 0;
};

// Gives calls that do the real work until their fault is due, so the bytes on disk are those that
// a real failure at that point would leave.
textfile::PosixFileSystem::Calls scripted(const CallFaults& faults)
{
    // std::function copies its target, so the count is shared to keep one total for all copies of
    // the call. It adds up over all writes and is not reset, so a set of calls is meant for one
    // save.
    auto written = std::make_shared<size_t>(0);
    textfile::PosixFileSystem::Calls calls;
    calls.write = [faults, written](int fd, const void* bytes, size_t size) -> ssize_t {
        // Once the limit is reached, every further write fails as well. A limit of 0 fails the
        // very first one.
        if (faults.writeFailsAt && *written >= *faults.writeFailsAt) {
            errno = faults.writeError;
            return -1;
        }
        size = std::min(size, faults.maxWrite);
        // Shortens the write so that the error falls exactly at the limit. With maxWrite 4 and
        // writeFailsAt 9, the 14 bytes go as 4, 4 and 1, and the next write fails.
        if (faults.writeFailsAt)
            size = std::min(size, *faults.writeFailsAt - *written);
        ssize_t n = ::write(fd, bytes, size);
        if (n > 0)
            *written += size_t(n);
        return n;
    };
    calls.fsync = [faults](int fd) {
        if (faults.flushError == 0)
            return ::fsync(fd);
        errno = faults.flushError;
        return -1;
    };
    // A scripted failure leaves the length alone, so the bytes already written stay in the file
    // for the test to find.
    calls.ftruncate = [faults](int fd, off_t size) {
        if (faults.truncateError == 0)
            return ::ftruncate(fd, size);
        errno = faults.truncateError;
        return -1;
    };
    return calls;
}

const std::u16string kRecordText = u"Hello, world"; // 14 bytes with the line end
// The limits in the rows count into these bytes: 6 falls after the comma, and 13 falls between CR
// and LF.
const std::string kRecord = "Hello, world\r\n";

struct CallFaultRow {
    const char* name;
    CallFaults faults;
    Errno error;         // 0: the save succeeds
    size_t partLeft = 0; // bytes left behind when cutting back fails too
};

// The bool says whether the file exists beforehand. Each row runs both ways, as a failed save has
// to cut an old file back to its length but remove one that it created.
class FailingCall : public testing::TestWithParam<std::tuple<CallFaultRow, bool>> {};

TEST_P(FailingCall, FileHoldsTheOldBytesOrTheWholeRecord)
{
    const auto& [row, existing] = GetParam();
    TempFolder folder;
    auto path = folder / "out.txt";
    // Not empty, so that cutting back to the old length can be told from emptying the file.
    const std::string old = existing ? "old\r\n" : "";
    if (existing)
        writeBytes(path, old);
    textfile::PosixFileSystem::Options options;
    options.calls = scripted(row.faults);
    textfile::PosixFileSystem files(options);

    std::optional<SaveFailure> failure = LogData(files, u16(path), kRecordText);

    if (row.error == 0) {
        EXPECT_EQ(failure, std::nullopt);
        EXPECT_EQ(readBytes(path), old + kRecord);
        return;
    }
    ASSERT_TRUE(failure.has_value());
    // A failed flush counts as a Write failure too. All 14 bytes are in the file by then, and they
    // still have to be taken back.
    EXPECT_EQ(failure->step, SaveStep::Write);
    EXPECT_EQ(failure->error, row.error) << std::strerror(failure->error);
    // Here the two errors differ: `error` tells why the write failed and `fateError` why cutting
    // back failed. The six bytes "Hello," stay, and a newly created file is kept with them.
    if (row.partLeft != 0) {
        EXPECT_EQ(failure->fate, FileFate::PartLeft);
        EXPECT_EQ(failure->fateError, row.faults.truncateError);
        EXPECT_EQ(readBytes(path), old + kRecord.substr(0, row.partLeft));
    } else if (existing) {
        EXPECT_EQ(failure->fate, FileFate::Unchanged);
        EXPECT_EQ(readBytes(path), old);
    } else {
        EXPECT_EQ(failure->fate, FileFate::CreatedRemoved);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// The inner braces fill CallFaults in order: maxWrite, writeFailsAt, writeError, flushError,
// truncateError. With maxWrite 3 the record needs five writes, 3 + 3 + 3 + 3 + 2, and must still
// arrive whole.
INSTANTIATE_TEST_SUITE_P(Cases, FailingCall,
    testing::Combine(
        testing::Values(CallFaultRow{"ShortWritesAreContinued", {3}, 0},
            CallFaultRow{"DiskFullAtTheFirstByte", {SIZE_MAX, 0, ENOSPC}, ENOSPC},
            CallFaultRow{"QuotaInTheMiddle", {SIZE_MAX, 6, EDQUOT}, EDQUOT},
            CallFaultRow{"InputOutputErrorBeforeTheLineEnd", {SIZE_MAX, 13, EIO}, EIO},
            CallFaultRow{"ShortWriteThenDiskFull", {4, 9, ENOSPC}, ENOSPC},
            CallFaultRow{"FlushFails", {SIZE_MAX, std::nullopt, 0, EIO}, EIO},
            CallFaultRow{"CuttingBackFailsToo", {SIZE_MAX, 6, ENOSPC, 0, EIO}, ENOSPC, 6}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<CallFaultRow, bool>>& info) {
        // Test names must be unique within the suite, so the suffix tells the two runs of a row
        // apart.
        return std::string(std::get<0>(info.param).name) +
            (std::get<1>(info.param) ? "_ExistingFile" : "_NewFile");
    });

// The real component under the appender, with a step made to fail, or with another program
// acting on the file just before a step.
class FaultyFileSystem : public textfile::FileSystem {
public:
    enum class Step { Exists, Create, Open, Write, Close, Delete };
    struct Steps {
        // Not explicit, so a braced list such as {Step::Write, Step::Delete} can stand where a
        // Steps is expected.
        Steps(std::initializer_list<Step> steps = {})
        {
            // The bit is the step's position in the enum. Write is 3 and Delete is 5, so the two
            // together give 8 + 32 = 40.
            for (Step step : steps)
                bits |= 1u << unsigned(step);
        }
        bool has(Step step) const { return (bits & (1u << unsigned(step))) != 0; }
        unsigned bits = 0;
    };
    struct Faults {
        Steps fails; // these steps fail, each time
        Errno error = EIO;
        std::optional<Step> before = std::nullopt; // `other` runs just before that step, once
        bool everyTime = false;                    // `other` runs before every such step
        Steps outOfMemory = {};                    // these steps throw std::bad_alloc
    };
    // `other` may be left empty only if `faults.before` is not set, as arrive() calls it without a
    // test.
    explicit FaultyFileSystem(Faults faults, std::function<void()> other = {},
        textfile::PosixFileSystem::Options options = {}) :
        m_faults(faults),
        m_other(std::move(other)), m_real(std::move(options))
    {
    }

    // The result has no room for an error, so Step::Exists in `fails` does nothing; `before` and
    // `outOfMemory` do work here.
    bool fileexists(std::u16string_view path) override
    {
        arrive(Step::Exists);
        return m_real.fileexists(path);
    }
    textfile::CreatedFile CreateTextFile(std::u16string_view path) override
    {
        arrive(Step::Create);
        textfile::CreatedFile created = m_real.CreateTextFile(path);
        // The real file has been created by now and only the error is replaced, so the save has
        // something to clean up. That is why CreateFails expects CreatedRemoved and not
        // NoneCreated.
        if (failing(Step::Create))
            created.error = m_faults.error;
        return created;
    }
    textfile::OpenedStream OpenTextFile(
        std::u16string_view path, textfile::IOMode mode, bool create) override
    {
        arrive(Step::Open);
        // Returns before the real open, so no descriptor is taken and the file stays as it was.
        if (failing(Step::Open))
            return {nullptr, m_faults.error};
        textfile::OpenedStream opened = m_real.OpenTextFile(path, mode, create);
        // Wrapped so that writing and closing pass through arrive() and failing() too. Without a
        // stream, the real error goes back unchanged.
        if (opened.stream)
            opened.stream = std::make_unique<Stream>(std::move(opened.stream), *this);
        return opened;
    }
    textfile::RemovalResult DeleteEmptyFile(
        std::u16string_view path, textfile::FileId created) override
    {
        arrive(Step::Delete);
        if (failing(Step::Delete))
            return {textfile::Removal::Failed, m_faults.error};
        // The id tells the created file from another one that has since taken its path; that one
        // must be left alone.
        return m_real.DeleteEmptyFile(path, created);
    }

private:
    // Keeps a reference to the file system that opened it, so it must not outlive that object.
    struct Stream : textfile::TextStream {
        Stream(std::unique_ptr<textfile::TextStream> real, FaultyFileSystem& files) :
            real(std::move(real)), files(files)
        {
        }
        textfile::WriteResult WriteRecord(std::string_view record) override
        {
            // The file is already open at this point, so `other` acts between the open and the
            // write.
            files.arrive(Step::Write);
            if (files.failing(Step::Write))
                return {textfile::WriteOutcome::Failed, files.m_faults.error};
            return real->WriteRecord(record);
        }
        Errno Close() override
        {
            files.arrive(Step::Close);
            // The real close comes first, so the descriptor is released even when the step is made
            // to fail.
            Errno error = real->Close();
            return files.failing(Step::Close) ? files.m_faults.error : error;
        }
        std::unique_ptr<textfile::TextStream> real;
        FaultyFileSystem& files;
    };

    // Comes first in every step, before failing() is asked, so `other` has acted even when the
    // same step then fails.
    void arrive(Step step)
    {
        if (m_faults.before == step && (m_faults.everyTime || !m_otherRan)) {
            m_otherRan = true;
            m_other();
        }
        // An exception in place of an error code: the save has to catch it, report the step and
        // still clean up the file it created.
        if (m_faults.outOfMemory.has(step))
            throw std::bad_alloc();
    }
    bool failing(Step step) { return m_faults.fails.has(step); }

    Faults m_faults;
    std::function<void()> m_other;
    textfile::PosixFileSystem m_real;
    // Limits `other` to one run unless everyTime is set, so a save that tries again after a
    // replaced file can succeed.
    bool m_otherRan = false;
};

using Step = FaultyFileSystem::Step;

// What another program does to the file, by name.
std::function<void()> otherSaves(std::filesystem::path path)
{
    return [path] {
        // Has a file system of its own and so opens the file separately, as another process would.
        textfile::PosixFileSystem files;
        EXPECT_EQ(LogData(files, u16(path), u"other"), std::nullopt);
    };
}

std::function<void()> removes(std::filesystem::path path)
{
    return [path] { std::filesystem::remove(path); };
}

std::function<void()> replaces(std::filesystem::path path)
{
    return [path] {
        auto other = path;
        // Gives out.txt.new in the same folder, so the rename stays within one file system.
        other += ".new";
        writeBytes(other, "theirs\r\n");
        // Swaps the file in one step. The path then names a different file, while a stream opened
        // earlier still refers to the old one.
        std::filesystem::rename(other, path);
    };
}

struct StepRow {
    const char* name;
    std::optional<std::string> before; // nullopt: no file yet
    FaultyFileSystem::Faults faults;   // `other` is what `act` makes from the path
    // Takes the path because the temporary folder exists only once the test runs. Empty in rows
    // where no other program acts.
    std::function<std::function<void()>(std::filesystem::path)> act;
    std::optional<SaveStep> step; // nullopt: the save succeeds
    // Compared only when a failure is expected, so the {} in rows that succeed has no meaning.
    FileFate fate = FileFate::Unchanged;
    std::optional<std::string> after; // nullopt: no file afterwards
};

class FailingOrRacingStep : public testing::TestWithParam<StepRow> {};

TEST_P(FailingOrRacingStep, FileHoldsExactlyWhatWasSaved)
{
    const StepRow& row = GetParam();
    TempFolder folder;
    auto path = folder / "out.txt";
    if (row.before)
        writeBytes(path, *row.before);
    FaultyFileSystem files(row.faults, row.act ? row.act(path) : std::function<void()>());

    std::optional<SaveFailure> failure = LogData(files, u16(path), u"mine");

    // Not an ASSERT, so the file's content is still checked when the result is wrong; the guard
    // below keeps both optionals from being read while empty.
    EXPECT_EQ(failure.has_value(), row.step.has_value());
    if (failure && row.step) {
        EXPECT_EQ(failure->step, *row.step);
        EXPECT_EQ(failure->fate, row.fate);
    }
    EXPECT_EQ(std::filesystem::exists(path), row.after.has_value());
    if (row.after) {
        EXPECT_EQ(readBytes(path), *row.after);
    }
}

FaultyFileSystem::Faults failsAt(Step step, Errno error = EIO)
{
    return {{step}, error, std::nullopt};
}

// `fails` may name the same step, which then fails after `other` has acted, or an earlier one that
// leads to it: Delete is reached in these rows because Write fails.
FaultyFileSystem::Faults before(Step step, FaultyFileSystem::Steps fails = {})
{
    return {fails, EIO, step};
}

FaultyFileSystem::Faults outOfMemoryAt(FaultyFileSystem::Steps steps)
{
    FaultyFileSystem::Faults faults;
    faults.outOfMemory = steps;
    return faults;
}

// A created file must go again when its save fails, and if removing it fails too, it stays empty
// and is reported as CreatedNotRemoved. An existing empty file is kept, as this save did not
// create it. After a failed close the line stays, since it was already written. An open that gives
// ENOENT every time must end in a failure and not in endless new attempts.
INSTANTIATE_TEST_SUITE_P(Failing, FailingOrRacingStep,
    testing::Values(StepRow{"CreateFails", std::nullopt, failsAt(Step::Create), {},
                        SaveStep::Create, FileFate::CreatedRemoved, std::nullopt},
        StepRow{"OpenFailsOnNewFile", std::nullopt, failsAt(Step::Open, EMFILE), {}, SaveStep::Open,
            FileFate::CreatedRemoved, std::nullopt},
        StepRow{"OpenFailsOnExistingFile", "old\r\n", failsAt(Step::Open, EMFILE), {},
            SaveStep::Open, FileFate::Unchanged, "old\r\n"},
        StepRow{"WriteFailsOnNewFile", std::nullopt, failsAt(Step::Write), {}, SaveStep::Write,
            FileFate::CreatedRemoved, std::nullopt},
        StepRow{"WriteFailsOnExistingEmptyFile", "", failsAt(Step::Write), {}, SaveStep::Write,
            FileFate::Unchanged, ""},
        StepRow{"CloseFailsAfterTheLineIsWritten", std::nullopt, failsAt(Step::Close), {},
            SaveStep::Close, FileFate::RecordWritten, "mine\r\n"},
        StepRow{"RemovingTheCreatedFileFails", std::nullopt, {{Step::Write, Step::Delete}}, {},
            SaveStep::Write, FileFate::CreatedNotRemoved, ""},
        StepRow{"OpenNeverFindsTheFile", std::nullopt, failsAt(Step::Open, ENOENT), {},
            SaveStep::Open, FileFate::CreatedRemoved, std::nullopt},
        StepRow{"OutOfMemoryOpeningTheNewFile", std::nullopt, outOfMemoryAt({Step::Open}), {},
            SaveStep::Open, FileFate::CreatedRemoved, std::nullopt},
        StepRow{"OutOfMemoryWritingToTheNewFile", std::nullopt, outOfMemoryAt({Step::Write}), {},
            SaveStep::Write, FileFate::CreatedRemoved, std::nullopt},
        StepRow{"OutOfMemoryRemovingTheNewFileToo", std::nullopt,
            outOfMemoryAt({Step::Write, Step::Delete}), {}, SaveStep::Write,
            FileFate::CreatedNotRemoved, ""},
        StepRow{"OutOfMemoryWritingToAnExistingFile", "old\r\n", outOfMemoryAt({Step::Write}), {},
            SaveStep::Write, FileFate::Unchanged, "old\r\n"}),
    [](const testing::TestParamInfo<StepRow>& info) { return std::string(info.param.name); });

// The other program's line comes first if it saves before the write and second if it saves before
// the close. When the file was removed or replaced, the line must go to the file now at the path,
// so "old" is gone from the result. A failed save may take back only its own work: a created file
// that holds another's line is kept, and so is a replacement. One replacement is survived, but one
// before every write ends in Recheck.
INSTANTIATE_TEST_SUITE_P(Racing, FailingOrRacingStep,
    testing::Values(StepRow{"OtherSavesBeforeTheTest", std::nullopt, before(Step::Exists),
                        otherSaves, std::nullopt, {}, "other\r\nmine\r\n"},
        StepRow{"OtherSavesBeforeTheCreate", std::nullopt, before(Step::Create), otherSaves,
            std::nullopt, {}, "other\r\nmine\r\n"},
        StepRow{"OtherSavesBeforeTheOpen", std::nullopt, before(Step::Open), otherSaves,
            std::nullopt, {}, "other\r\nmine\r\n"},
        StepRow{"OtherSavesBeforeTheWrite", std::nullopt, before(Step::Write), otherSaves,
            std::nullopt, {}, "other\r\nmine\r\n"},
        StepRow{"OtherSavesBeforeTheClose", std::nullopt, before(Step::Close), otherSaves,
            std::nullopt, {}, "mine\r\nother\r\n"},
        StepRow{"OtherSavesBeforeTheWriteOnExistingFile", "old\r\n", before(Step::Write),
            otherSaves, std::nullopt, {}, "old\r\nother\r\nmine\r\n"},
        StepRow{"OtherSavesBeforeTheCloseOnExistingFile", "old\r\n", before(Step::Close),
            otherSaves, std::nullopt, {}, "old\r\nmine\r\nother\r\n"},
        StepRow{"OtherSavesToTheCreatedFileThenTheWriteFails", std::nullopt,
            before(Step::Write, {Step::Write}), otherSaves, SaveStep::Write,
            FileFate::CreatedKeptWritten, "other\r\n"},
        StepRow{"OtherSavesToTheExistingFileThenTheWriteFails", "old\r\n",
            before(Step::Write, {Step::Write}), otherSaves, SaveStep::Write, FileFate::Unchanged,
            "old\r\nother\r\n"},
        StepRow{"OtherSavesBeforeTheCreatedFileIsRemoved", std::nullopt,
            before(Step::Delete, {Step::Write}), otherSaves, SaveStep::Write,
            FileFate::CreatedKeptWritten, "other\r\n"},
        StepRow{"RemovedBeforeTheOpen", std::nullopt, before(Step::Open), removes, std::nullopt, {},
            "mine\r\n"},
        StepRow{"RemovedBeforeTheWrite", std::nullopt, before(Step::Write), removes, std::nullopt,
            {}, "mine\r\n"},
        StepRow{"ExistingFileRemovedBeforeTheWrite", "old\r\n", before(Step::Write), removes,
            std::nullopt, {}, "mine\r\n"},
        StepRow{"ReplacedBeforeTheWrite", std::nullopt, before(Step::Write), replaces, std::nullopt,
            {}, "theirs\r\nmine\r\n"},
        StepRow{"ExistingFileReplacedBeforeTheWrite", "old\r\n", before(Step::Write), replaces,
            std::nullopt, {}, "theirs\r\nmine\r\n"},
        StepRow{"ReplacedBeforeTheCreatedFileIsRemoved", std::nullopt,
            before(Step::Delete, {Step::Write}), replaces, SaveStep::Write, FileFate::CreatedGone,
            "theirs\r\n"},
        StepRow{"ReplacedBeforeEveryWrite", "old\r\n", {{}, EIO, Step::Write, true}, replaces,
            SaveStep::Recheck, FileFate::NothingWritten, "theirs\r\n"}),
    [](const testing::TestParamInfo<StepRow>& info) { return std::string(info.param.name); });

// Another program that holds the lock and never lets go costs the wait, then the save fails.
TEST(LogData, LockHeldTooLongFailsAndWritesNothing)
{
    for (bool existing : {true, false}) {
        TempFolder folder;
        auto path = folder / "out.txt";
        if (existing)
            writeBytes(path, "old\r\n");
        int holder = -1;
        // Runs as `other` just before the write, when the file exists in both rounds. flock()
        // belongs to the open file and not to the process, so this separate open conflicts with
        // the save although both are in one process.
        auto takeTheLock = [&] {
            holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(flock(holder, LOCK_EX), 0);
        };
        textfile::PosixFileSystem::Options options;
        // The save has to use up the whole wait before it fails, so it is kept short here.
        options.lockWait = std::chrono::milliseconds(100);
        FaultyFileSystem files(before(Step::Write), takeTheLock, options);

        std::optional<SaveFailure> failure = LogData(files, u16(path), u"mine");
        // Closing the only descriptor releases the lock. It comes after the save has returned, so
        // the lock was held throughout.
        close(holder);

        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->step, SaveStep::Lock);
        // A file that the save created is not removed while the other program holds it locked; it
        // stays behind, empty.
        EXPECT_EQ(failure->fate, existing ? FileFate::Unchanged : FileFate::CreatedKeptLocked);
        EXPECT_EQ(readBytes(path), existing ? "old\r\n" : "");
    }
}

// Two saves to one new file: the first created it and fails; the second has opened it and waits
// for the lock while the first removes it. The second must not write into the removed file.
TEST(LogData, SaveWaitingForTheLockOutlivesTheRemovalOfItsFile)
{
    TempFolder folder;
    auto path = folder / "out.txt";
    std::mutex mutex;
    std::condition_variable changed;
    bool secondWaits = false;
    // Starts as a failure, so the check for nullopt cannot pass unless the second save has run and
    // stored its result.
    std::optional<SaveFailure> secondResult{SaveFailure{SaveStep::Create}};
    std::thread second;

    textfile::PosixFileSystem::Options secondOptions;
    secondOptions.pause = [&](textfile::PosixFileSystem::Pause point) {
        if (point != textfile::PosixFileSystem::Pause::LockBusy)
            return;
        // The flag is read on the first save's thread, so it is set under the mutex.
        std::lock_guard lock(mutex);
        secondWaits = true;
        changed.notify_all();
    };
    textfile::PosixFileSystem::Options firstOptions;
    firstOptions.pause = [&](textfile::PosixFileSystem::Pause point) {
        if (point != textfile::PosixFileSystem::Pause::LockedForRemoval)
            return;
        // Started only here, while the first save holds the lock and its file still exists, so the
        // second save opens that file and has to wait.
        second = std::thread([&] {
            textfile::PosixFileSystem files(secondOptions);
            secondResult = LogData(files, u16(path), u"second");
        });
        std::unique_lock lock(mutex);
        // Returning lets the first save go on to remove the file, so it must first be known that
        // the second one waits. The predicate also covers a notice that came before this wait
        // began; the limit ends a run where none comes.
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return secondWaits; }));
    };
    // Long enough for the second save to outlast the removal. It is set before the first save
    // starts, as the new thread uses these options.
    secondOptions.lockWait = std::chrono::seconds(60);
    FaultyFileSystem first(failsAt(Step::Write), {}, firstOptions);

    std::optional<SaveFailure> firstResult = LogData(first, u16(path), u"first");
    // The second thread writes both secondResult and the file, so it has to end before either is
    // looked at.
    second.join();

    ASSERT_TRUE(firstResult.has_value());
    EXPECT_EQ(firstResult->fate, FileFate::CreatedRemoved);
    EXPECT_EQ(secondResult, std::nullopt);
    // Had the line gone into the removed file, nothing would be found at the path.
    EXPECT_EQ(readBytes(path), "second\r\n");
}

TEST(DescribeFailure, SaysWhatFailedWhyAndWhatBecameOfTheFile)
{
    struct Row {
        const char* name;
        // Filled in the order step, error, kind, fate and, where cutting back failed, the error of
        // that. With error 0 the reason comes from the kind for the pipe, and from the step itself
        // for lock and recheck.
        SaveFailure failure;
        std::string text;
    };
    // Shared by all rows but the close one, where the line did reach the file and the text must
    // not say that it was not saved.
    const std::string head = "The output was not saved to\n/home/u/\xC3\xA9.txt\n\n";
    for (const Row& row : {
             Row{"prepare", {SaveStep::Prepare, ENOMEM, {}, FileFate::NotTouched},
                 head +
                     "Preparing the line failed: Cannot allocate memory. The file was not "
                     "touched."},
             Row{"create", {SaveStep::Create, EACCES, {}, FileFate::NoneCreated},
                 head + "The file could not be created: Permission denied. No file was created."},
             Row{"open", {SaveStep::Open, EMFILE, {}, FileFate::CreatedRemoved},
                 head +
                     "The file could not be opened for appending: Too many open files. The "
                     "empty file that this save had created was removed again."},
             Row{"pipe",
                 {SaveStep::Open, 0, textfile::FileKind::NamedPipe, FileFate::NothingWritten},
                 head +
                     "The file could not be opened for appending: it is a named pipe, not a "
                     "regular file. Nothing was written to it."},
             Row{"lock", {SaveStep::Lock, 0, {}, FileFate::Unchanged},
                 head +
                     "Another program held the file locked for more than 5 seconds. The "
                     "file's earlier content is unchanged."},
             Row{"recheck", {SaveStep::Recheck, 0, {}, FileFate::NothingWritten},
                 head +
                     "Another program removed or replaced the file again and again while it "
                     "was being saved to. Nothing was written to it."},
             Row{"write kept", {SaveStep::Write, ENOSPC, {}, FileFate::CreatedKeptWritten},
                 head +
                     "Writing the line failed: No space left on device. The file that this "
                     "save had created was kept: another save has written to it."},
             Row{"part left", {SaveStep::Write, EIO, {}, FileFate::PartLeft, EROFS},
                 head +
                     "Writing the line failed: Input/output error. Part of the line may "
                     "remain at the end of the file, as cutting it back failed: Read-only "
                     "file system."},
             Row{"close", {SaveStep::Close, EIO, {}, FileFate::RecordWritten},
                 "The output was written to\n/home/u/\xC3\xA9.txt\nbut closing the file failed: "
                 "Input/output error."},
         }) {
        // The path goes in as UTF-16 and must come out as UTF-8, with the accented letter as the
        // bytes C3 A9.
        EXPECT_EQ(describeFailure(row.failure, u"/home/u/\u00e9.txt"), row.text) << row.name;
    }
}

} // namespace
