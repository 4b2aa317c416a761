// The log file as the launcher starts it, through the debug log itself, on real files.
#include "common/TestPaths.h"
#include "platform/DebugLog.h"
#include "platform/LogFile.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Uses lstat and keeps the file type, so a link shows as a link and not as the file behind it.
// Comparing with S_IFREG | 0600 checks type and permissions at once.
mode_t ModeOf(const fs::path& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST(LogFilePosix, LinesFromBeforeTheNameComeFirstAndTheFileIsTheUsersAlone)
{
    testpaths::TempDir dir;
    const fs::path path = dir.Path() / "登陆器.log";
    // A log left by an earlier run, open to others: its line must stay at the top and its mode
    // must shrink to 0600.
    std::ofstream(path) << "[Vrenn] the run before\n";
    ::chmod(path.c_str(), 0644);

    // From here on lines are kept in memory until StartLogFile knows the path and writes them out
    // first.
    platform::HoldLogLines();
    DebugLog("程序启动 before the title");
    DebugLog("second held line");
    std::string error;
    ASSERT_TRUE(platform::StartLogFile(path.string(), error)) << error;
    DebugLog("after the title");
    // Ends the file's part in the log, so the line after it must not show up below.
    platform::StopLogFile();
    DebugLog("after the end");

    // Each line gets the "[Vrenn] " mark in front, and the held lines stand in the order they were
    // logged, after the old content.
    EXPECT_EQ(testpaths::ReadAll(path), "[Vrenn] the run before\n"
                                        "[Vrenn] 程序启动 before the title\n"
                                        "[Vrenn] second held line\n"
                                        "[Vrenn] after the title\n");
    EXPECT_EQ(ModeOf(path), S_IFREG | 0600);
}

TEST(LogFilePosix, AFileThatCannotBeOpenedDropsTheHeldLinesAndHoldsNoMore)
{
    testpaths::TempDir dir;
    platform::HoldLogLines();
    DebugLog("held");
    std::string error;
    // The parent folder does not exist, so the file cannot be created.
    const fs::path unusable = dir.Path() / "missing" / "a.log";
    EXPECT_FALSE(platform::StartLogFile(unusable.string(), error));
    // The message must name the path that failed.
    EXPECT_NE(error.find(unusable.string()), std::string::npos) << error;
    // A failed start ends the holding as well, so this line is dropped. Were it still held, it
    // would appear in b.log ahead of "later".
    DebugLog("between");

    const fs::path path = dir.Path() / "b.log";
    ASSERT_TRUE(platform::StartLogFile(path.string(), error)) << error;
    DebugLog("later");
    platform::StopLogFile();
    EXPECT_EQ(testpaths::ReadAll(path), "[Vrenn] later\n");
}

// Something put under the log's name while the folder was open to others: the log never writes through
// it, it takes the name for a file of its own.
TEST(LogFilePosix, ALinkOrAnotherUsersFileUnderTheNameIsReplacedNotWrittenThrough)
{
    testpaths::TempDir dir;
    const fs::path victim = dir.Path() / "victim.txt";
    // Its content tells at the end whether anything was written through the link.
    std::ofstream(victim) << "precious";
    const fs::path linked = dir.Path() / "linked.log";
    fs::create_symlink(victim, linked);
    std::vector<fs::path> planted{linked};
    const passwd* nobody = ::getpwnam("nobody");
    // Only root can give a file to another user, so this case joins the link only then.
    if (::geteuid() == 0 && nobody != nullptr) {
        const fs::path foreign = dir.Path() / "foreign.log";
        std::ofstream(foreign) << "theirs\n";
        ASSERT_EQ(::chown(foreign.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        planted.push_back(foreign);
    }
    // Each start must succeed and leave a new file. "theirs" has to be gone, unlike the lines of
    // the user's own earlier log, which are kept.
    for (const fs::path& path : planted) {
        std::string error;
        ASSERT_TRUE(platform::StartLogFile(path.string(), error)) << error;
        DebugLog("ours");
        platform::StopLogFile();
        EXPECT_EQ(testpaths::ReadAll(path), "[Vrenn] ours\n") << path;
        EXPECT_EQ(ModeOf(path), S_IFREG | 0600) << path;
        struct stat info
        {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // A file merely emptied and reused would still belong to nobody.
        EXPECT_EQ(info.st_uid, ::geteuid()) << path;
    }
    // Neither emptied nor added to: the link itself was replaced.
    EXPECT_EQ(testpaths::ReadAll(victim), "precious");
}

} // namespace
