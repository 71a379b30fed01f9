// tessolin-decode --rewrite run as a program: standard output, --report, exit statuses, and
// --in-place with its links, mode and refusals.
#include "tests/core/output/textfile/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// Runs the decoder's rewrite mode on small scripts in a temporary folder and checks the exit
// status, both output streams and, for rewrites in place, the files themselves. Each test writes
// its scripts first; the shell then changes into that folder, so messages carry the bare file
// names given as arguments. The streams are captured in files there and read back after the
// command ends.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// The arguments reach the shell unquoted, so a test can put a redirection such as < a.txt among
// them.
Ran run(const std::string& arguments, const TempFolder& dir)
{
    const std::string out = (dir / "stdout").string();
    const std::string err = (dir / "stderr").string();
    const std::string command = std::string("cd '") + dir.path().string() +
        "' && " TESSOLIN_DECODE " " + arguments + " > '" + out + "' 2> '" + err + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readBytes(out), readBytes(err)};
}

TEST(RewriteTool, WritesEachInputAndReports)
{
    TempFolder dir;
    writeBytes(dir / "a.vbs", "x = Chr(72) & Chr(105)\r\n");
    writeBytes(dir / "b.py", "print(chr(72) + chr(105))\n");
    const Ran ran = run("--rewrite --report a.vbs b.py", dir);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "x = \"Hi\"\r\nprint(\"Hi\")\n");
    // Lines and columns count from 1: four characters stand before Chr in the first script, which
    // gives 1:5.
    EXPECT_EQ(ran.err,
        "a.vbs:1:5: Chr(72) & Chr(105) -> \"Hi\"\na.vbs: 1 expression replaced\n"
        "b.py:1:7: chr(72) + chr(105) -> \"Hi\"\nb.py: 1 expression replaced\n");
}

TEST(RewriteTool, AnInputWithNothingToReplaceIsWrittenAndFails)
{
    TempFolder dir;
    writeBytes(dir / "a.js", "var x = 1;\n");
    writeBytes(dir / "b.js", "String.fromCharCode(72)\n");
    // a.js has nothing to replace, yet its text is still written and b.js is still rewritten; the
    // status and the message tell of it.
    const Ran ran = run("--rewrite a.js b.js", dir);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "var x = 1;\n\"H\"\n");
    EXPECT_EQ(ran.err, "tessolin-decode: a.js: nothing to replace\n");
}

TEST(RewriteTool, LanguageOverridesTheExtension)
{
    TempFolder dir;
    writeBytes(dir / "a.txt", "s = chr(72) + chr(39)\n");
    // Character 39 is the single quote: the SQL literal doubles it, while the Python one holds it
    // as it is between double quotes.
    EXPECT_EQ(run("--rewrite --language sql a.txt", dir).out, "s = 'H'''\n");
    EXPECT_EQ(run("--rewrite --language python < a.txt", dir).out, "s = \"H'\"\n");
}

TEST(RewriteTool, InPlaceReplacesALinkTargetAndKeepsItsMode)
{
    TempFolder dir;
    writeBytes(dir / "a.ps1", "iex ([char]73+[char]69+[char]88)\n");
    ::chmod((dir / "a.ps1").c_str(), 0640);
    std::filesystem::create_symlink("a.ps1", dir / "link.ps1");
    const Ran ran = run("--rewrite --in-place link.ps1", dir);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ps1"));
    // Codes 73, 69 and 88 are I, E and X. The new text is in the link's target, and the link is
    // still a link.
    EXPECT_EQ(readBytes(dir / "a.ps1"), "iex ('IEX')\n");
    struct stat status {};
    ::stat((dir / "a.ps1").c_str(), &status);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The four entries are a.ps1, link.ps1 and the captured stdout and stderr, so a leftover
    // working file would make five.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4)
        << "a file left behind";
}

TEST(RewriteTool, InPlaceRefusesAndLeavesTheFile)
{
    TempFolder dir;
    const std::string script = "x = Chr(72) & Chr(105)\n";
    writeBytes(dir / "a.vbs", script);
    std::filesystem::create_hard_link(dir / "a.vbs", dir / "b.vbs");
    writeBytes(dir / "plain.vbs", "x = 1\n");
    Ran ran = run("--rewrite --in-place a.vbs", dir);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
        "tessolin-decode: a.vbs: has 2 hard links, which a rewrite in place would split; "
        "left untouched\n");
    EXPECT_EQ(readBytes(dir / "a.vbs"), script);
    // One refused file does not end the run: missing.vbs is still tried and gets its own message.
    ran = run("--rewrite --in-place plain.vbs missing.vbs", dir);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
        "tessolin-decode: plain.vbs: nothing to replace; left untouched\n"
        "tessolin-decode: missing.vbs: No such file or directory\n");
}

} // namespace
