/*
 * Checks ReplaceFileContents on real files, for what it cleans up and for the modes it leaves. The
 * first test plants files named after the target, a process number and a counter, does one write
 * and looks at which ones are gone. The second writes three files under a fixed umask and compares
 * their permissions.
 */
#include "common/TestPaths.h"
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The number of a process that has ended (a child, reaped).
pid_t EndedProcess()
{
    const pid_t child = fork();
    if (child == 0) {
        // _exit skips the exit handlers and buffered output the child inherited from the test
        // program.
        _exit(0);
    }
    int status = 0;
    // Until it is reaped, an ended child still occupies its process number.
    waitpid(child, &status, 0);
    return child;
}

void Touch(const fs::path& path)
{
    std::ofstream(path) << "half written";
}

TEST(AtomicFilePosix, TheNextWriteRemovesTheTemporaryFileOfAKilledWriterAndNothingElse)
{
    testpaths::TempDir dir;
    const fs::path target = dir.Path() / "settings.ini";
    const std::string dead = std::to_string(EndedProcess());
    // The parent is a process that surely runs and is not the test itself.
    const std::string living = std::to_string(getppid());
    const fs::path abandoned = dir.Path() / ("settings.ini.tmp" + dead + "-0");
    // Killed, and its process number already taken by another process: no lock is held on it.
    const fs::path reused = dir.Path() / ("settings.ini.tmp" + living + "-2");
    const fs::path atWork = dir.Path() / ("settings.ini.tmp" + living + "-3");
    const std::vector<fs::path> kept{
        atWork,                                           // its writer holds the lock: at work
        dir.Path() / ("other.ini.tmp" + dead + "-0"),     // another file's
        dir.Path() / ("settings.ini.tmp" + dead + "-0x"), // not a name this code makes
        dir.Path() / ("settings.ini.tmp-" + dead),
    };
    Touch(abandoned);
    Touch(reused);
    for (const fs::path& path : kept) {
        Touch(path);
    }
    // flock belongs to the opened file, not to the process. A fresh open of the same file inside
    // ReplaceFileContents therefore meets this lock, as it would that of another program.
    const int writer = open(atWork.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    // A link named like a leftover is never followed, and stays.
    const fs::path link = dir.Path() / ("settings.ini.tmp" + dead + "-1");
    // The link's name fits a leftover of the dead process, so only its being a link can spare it.
    fs::create_symlink(kept.front(), link);

    platform::ReplaceFileContents(testpaths::Utf8(target), "new");

    EXPECT_EQ(testpaths::ReadAll(target), "new");
    // Closing drops the lock, so it must wait until the write is done.
    close(writer);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_FALSE(fs::exists(reused));
    for (const fs::path& path : kept) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    EXPECT_TRUE(fs::is_symlink(link));
}

mode_t ModeOf(const fs::path& path)
{
    struct stat info = {};
    // A file that cannot be examined gives 0, which matches none of the expected modes.
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(AtomicFilePosix, AnOwnerOnlyFileIsReadableByItsOwnerAloneAndOthersKeepTheirMode)
{
    testpaths::TempDir dir;
    const fs::path fresh = dir.Path() / "fresh.ini";
    const fs::path open = dir.Path() / "open.ini";
    const fs::path kept = dir.Path() / "kept.ini";
    Touch(open);
    // Set afterwards because the umask takes bits away when a file is created.
    chmod(open.c_str(), 0666);
    Touch(kept);
    chmod(kept.c_str(), 0640);
    // Under 022 an ordinary new file would get 0644, so 0600 and 0640 below cannot come from the
    // mask. The mask belongs to the whole process and is put back after the writes.
    const mode_t oldMask = umask(022);
    platform::ReplaceFileContents(testpaths::Utf8(fresh), "a", platform::FileAccess::OwnerOnly);
    platform::ReplaceFileContents(testpaths::Utf8(open), "b", platform::FileAccess::OwnerOnly);
    platform::ReplaceFileContents(testpaths::Utf8(kept), "c");
    umask(oldMask);
    EXPECT_EQ(ModeOf(fresh), 0600u);
    EXPECT_EQ(ModeOf(open), 0600u);
    EXPECT_EQ(ModeOf(kept), 0640u);
    EXPECT_EQ(testpaths::ReadAll(open), "b");
}

} // namespace
