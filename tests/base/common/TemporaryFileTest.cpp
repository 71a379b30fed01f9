#include "base/common/TemporaryFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

class InFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(mkdtemp(m_folder), nullptr);
        const char* saved = std::getenv("TMPDIR");
        m_saved = saved ? std::optional<std::string>(saved) : std::nullopt;
        setenv("TMPDIR", m_folder, 1);
    }
    void TearDown() override
    {
        if (m_saved)
            setenv("TMPDIR", m_saved->c_str(), 1);
        else
            unsetenv("TMPDIR");
        rmdir(m_folder);
    }
    size_t entries() const
    {
        size_t count = 0;
        DIR* dir = opendir(m_folder);
        while (const dirent* entry = readdir(dir))
            count += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
        closedir(dir);
        return count;
    }

    char m_folder[32] = "/tmp/temporary-file-XXXXXX";
    std::optional<std::string> m_saved;
};

TEST_F(InFolder, WritesAndReadsBackAtOffsetsLeavingNoName)
{
    auto file = common::TemporaryFile::create();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(entries(), 0u);
    const std::string bytes(3 << 20, 'x');
    ASSERT_EQ(file->write(0, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(file->write(5, "hello", 5), 0);
    std::string back(12, '\0');
    ASSERT_EQ(file->read(0, back.data(), back.size()), 0);
    EXPECT_EQ(back, "xxxxxhelloxx");
    // Past its end the file answers an error, not a short read taken for the whole.
    EXPECT_EQ(file->read(bytes.size() - 2, back.data(), 4), EIO);
}

TEST_F(InFolder, NoFolderIsNoFileWithTheReason)
{
    const std::string missing = std::string(m_folder) + "/none";
    setenv("TMPDIR", missing.c_str(), 1);
    errno = 0;
    EXPECT_EQ(common::TemporaryFile::create(), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
