// The text appender against real files, and with each step made to fail.
#include "core/output/LogData.h"
#include "base/codepage/Windows1252.h"
#include "core/output/textfile/PosixFileSystem.h"
#include "tests/core/output/textfile/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using namespace output;
using namespace testing_support;
using textfile::Errno;

namespace {

std::u16string allCodes()
{
    std::u16string text;
    for (int code = 1; code <= 255; ++code)
        text.push_back(codepage::windows1252ToUnicode(uint8_t(code)));
    return text;
}

std::string allBytes()
{
    std::string bytes;
    for (int code = 1; code <= 255; ++code)
        bytes.push_back(char(code));
    return bytes;
}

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

    EXPECT_EQ(LogData(files, u16(path), row.text), std::nullopt);

    EXPECT_EQ(readBytes(path), row.after);
}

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
    EXPECT_EQ(LogData(files, path, u"Hi"), std::nullopt);
    EXPECT_EQ(readBytes(folder / "out.txt"), "Hi\r\nHi\r\n");
}

TEST(LogData, NameInAnyScriptIsUsedExactly)
{
    TempFolder folder;
    textfile::PosixFileSystem files;
    std::filesystem::path sub = folder.path() /
        std::filesystem::u8path("\xD0\x94\xD0\xB0 \xE6\x96\x87\xE5\xAD\x97 \xF0\x9F\x98\x80");
    std::filesystem::create_directory(sub);
    EXPECT_EQ(LogData(files, u16(sub / "\xC3\xA9t\xC3\xA9.txt"), u"Hi"), std::nullopt);
    EXPECT_EQ(readBytes(sub / std::filesystem::u8path("\xC3\xA9t\xC3\xA9.txt")), "Hi\r\n");
}

struct FailureRow {
    const char* name;
    std::function<std::filesystem::path(const TempFolder&)> prepare; // gives the path to save to
    SaveStep step;
    Errno error;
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
    auto entriesBefore = std::distance(std::filesystem::directory_iterator(folder.path()), {});
    textfile::PosixFileSystem files;

    std::optional<SaveFailure> failure = LogData(files, u16(path), u"Hi");

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->step, row.step);
    EXPECT_EQ(failure->error, row.error) << std::strerror(failure->error);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), entriesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingOnTheSystem,
    testing::Values(FailureRow{"ReadOnlyFolder",
                        [](const TempFolder& f) {
                            std::filesystem::permissions(f.path(),
                                std::filesystem::perms::owner_read |
                                    std::filesystem::perms::owner_exec);
                            return f / "out.txt";
                        },
                        SaveStep::Create, EACCES, true},
        FailureRow{"PathBelowARegularFile",
            [](const TempFolder& f) {
                writeBytes(f / "plain", "x");
                return f / "plain" / "out.txt";
            },
            SaveStep::Create, ENOTDIR},
        FailureRow{"MissingFolder", [](const TempFolder& f) { return f / "gone" / "out.txt"; },
            SaveStep::Create, ENOENT},
        FailureRow{"PathIsAFolder",
            [](const TempFolder& f) {
                std::filesystem::create_directory(f / "sub");
                return f / "sub";
            },
            SaveStep::Open, EISDIR},
        FailureRow{"FullDisk", [](const TempFolder&) { return std::filesystem::path("/dev/full"); },
            SaveStep::Write, ENOSPC}),
    [](const testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// The real component, made to fail at one step, or to miss a file that is already there.
class FaultyFileSystem : public textfile::FileSystem {
public:
    enum class Fault { None, Open, Write, Close, HideExistingFile };
    explicit FaultyFileSystem(Fault fault) : m_fault(fault) {}

    bool fileexists(std::u16string_view path) override
    {
        return m_fault != Fault::HideExistingFile && m_real.fileexists(path);
    }
    Errno CreateTextFile(std::u16string_view path) override { return m_real.CreateTextFile(path); }
    textfile::OpenedStream OpenTextFile(
        std::u16string_view path, textfile::IOMode mode, bool create) override
    {
        if (m_fault == Fault::Open)
            return {nullptr, EMFILE};
        textfile::OpenedStream opened = m_real.OpenTextFile(path, mode, create);
        if (opened.stream)
            opened.stream = std::make_unique<Stream>(std::move(opened.stream), m_fault);
        return opened;
    }
    Errno DeleteEmptyFile(std::u16string_view path) override
    {
        return m_real.DeleteEmptyFile(path);
    }

private:
    struct Stream : textfile::TextStream {
        Stream(std::unique_ptr<textfile::TextStream> real, Fault fault) :
            real(std::move(real)), fault(fault)
        {
        }
        Errno WriteLine(std::u16string_view text) override
        {
            return fault == Fault::Write ? EIO : real->WriteLine(text);
        }
        Errno Close() override
        {
            Errno error = real->Close();
            return fault == Fault::Close ? EIO : error;
        }
        std::unique_ptr<textfile::TextStream> real;
        Fault fault;
    };

    Fault m_fault;
    textfile::PosixFileSystem m_real;
};

struct InjectedRow {
    const char* name;
    FaultyFileSystem::Fault fault;
    std::optional<std::string> before;
    std::optional<SaveStep> step;     // nullopt: the save succeeds
    std::optional<std::string> after; // nullopt: no file afterwards
};

class FailingStep : public testing::TestWithParam<InjectedRow> {};

TEST_P(FailingStep, CreatedFileRemovedExistingFileKept)
{
    const InjectedRow& row = GetParam();
    TempFolder folder;
    auto path = folder / "out.txt";
    if (row.before)
        writeBytes(path, *row.before);
    FaultyFileSystem files(row.fault);

    std::optional<SaveFailure> failure = LogData(files, u16(path), u"Hi");

    EXPECT_EQ(failure.has_value(), row.step.has_value());
    if (failure && row.step) {
        EXPECT_EQ(failure->step, *row.step);
    }
    EXPECT_EQ(std::filesystem::exists(path), row.after.has_value());
    if (row.after) {
        EXPECT_EQ(readBytes(path), *row.after);
    }
}

using Fault = FaultyFileSystem::Fault;
INSTANTIATE_TEST_SUITE_P(Cases, FailingStep,
    testing::Values(
        InjectedRow{"OpenFailsOnNewFile", Fault::Open, std::nullopt, SaveStep::Open, std::nullopt},
        InjectedRow{
            "WriteFailsOnNewFile", Fault::Write, std::nullopt, SaveStep::Write, std::nullopt},
        InjectedRow{"OpenFailsOnExistingFile", Fault::Open, "old\r\n", SaveStep::Open, "old\r\n"},
        InjectedRow{"WriteFailsOnExistingEmptyFile", Fault::Write, "", SaveStep::Write, ""},
        InjectedRow{"CloseFailsAfterTheLineIsWritten", Fault::Close, std::nullopt, SaveStep::Close,
            "Hi\r\n"},
        InjectedRow{"FileAppearsAfterTheExistenceTest", Fault::HideExistingFile, "old\r\n",
            std::nullopt, "old\r\nHi\r\n"}),
    [](const testing::TestParamInfo<InjectedRow>& info) { return std::string(info.param.name); });

TEST(DescribeFailure, SaysWhatFailedWhereAndWhy)
{
    std::string text = describeFailure(SaveFailure{SaveStep::Open, EISDIR}, u"/home/u/\u00e9");
    EXPECT_NE(text.find("/home/u/\xC3\xA9"), std::string::npos) << text;
    EXPECT_NE(text.find("opened for appending"), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(EISDIR)), std::string::npos) << text;
}

} // namespace
