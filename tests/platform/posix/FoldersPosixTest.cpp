/*
 * Checks where the executable, temporary, runtime and state folders are found and which folders
 * are refused. The tests steer the calls through environment variables set for one block, then
 * compare the returned path, which ends with a slash for folders, and the mode and owner on disk.
 * Folders of the user are tightened to 0700, while those of somebody else must raise an error. The
 * cases with two users need root and are skipped otherwise.
 */
#include "common/ScopedEnvironment.h"
#include "common/TestPaths.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

TEST(Folders, ExecutablePathIsTheRunningProgramsLink)
{
    EXPECT_EQ(fs::path(platform::ExecutablePath()), fs::canonical("/proc/self/exe"));
}

TEST(Folders, TempFolderFollowsTmpdirAndEndsWithDelimiter)
{
    {
        ScopedEnvironment tmpdir("TMPDIR", "/var/tmp");
        EXPECT_EQ(platform::TempFolder(), "/var/tmp/");
    }
    {
        // A slash already there must not be doubled.
        ScopedEnvironment tmpdir("TMPDIR", "/var/tmp/");
        EXPECT_EQ(platform::TempFolder(), "/var/tmp/");
    }
    // Null, empty and relative values all lead to /tmp/. The cast gives the list one element type,
    // since nullptr has its own.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/folder"}) {
        ScopedEnvironment tmpdir("TMPDIR", unusable);
        EXPECT_EQ(platform::TempFolder(), "/tmp/");
    }
}

TEST(Folders, RuntimeFolderIsThePrivateSessionFolder)
{
    testpaths::TempDir dir; // created 0700 by mkdtemp
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
    EXPECT_EQ(platform::RuntimeFolder(), dir.Path().string() + "/");
}

TEST(Folders, RuntimeFolderFallsBackWhenTheSessionFolderIsUnfit)
{
    // It exists and belongs to the user, but mode 0777 below lets everyone write to it, which
    // makes it unfit.
    testpaths::TempDir open;
    ::chmod(open.Path().c_str(), 0777);
    // The user number in the name gives each user a fallback of their own.
    const std::string fallback = "/tmp/vrenn-launcher-" + std::to_string(::geteuid()) + "/";
    for (const char* unfit :
         {static_cast<const char*>(nullptr), "relative", "/nonexistent-folder", open.Path().c_str()}) {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", unfit);
        // The fallback exists from the second round on, so the user's own folder must be accepted
        // again.
        EXPECT_EQ(platform::RuntimeFolder(), fallback) << (unfit ? unfit : "(unset)");
    }
    struct stat info
    {};
    // lstat looks at the name itself, so a link to a folder would fail the next check.
    ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

// Another user could plant the fallback folder under /tmp before us; it must then be refused, not used.
// Played out as the unprivileged user "nobody", whose folder root can plant.
TEST(Folders, RuntimeFolderRefusesAFolderPlantedByAnotherUser)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "needs root to act as two users";
    }
    // The name RuntimeFolder would choose when run as nobody, here taken in advance by root.
    const std::string planted = "/tmp/vrenn-launcher-" + std::to_string(nobody->pw_uid);
    testpaths::TempDir target;
    // First a real folder owned by root, then a link to a folder that nobody does own. A check
    // that followed the link would see the right owner and be fooled.
    for (const bool asLink : {false, true}) {
        fs::remove_all(planted);
        if (asLink) {
            ::chown(target.Path().c_str(), nobody->pw_uid, nobody->pw_gid);
            fs::create_directory_symlink(target.Path(), planted);
        } else {
            fs::create_directory(planted); // owned by root
        }
        // Giving up root cannot be undone, so it happens in a child and the test stays root.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child answers by exit code: 0 for refused, 1 for accepted, 3 when it could not
        // change user. _exit keeps it from running on into the parent's tests.
        if (child == 0) {
            ::unsetenv("XDG_RUNTIME_DIR");
            // The group comes first, because after setuid the right to change it is gone.
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
                ::_exit(3);
            }
            try {
                platform::RuntimeFolder();
                ::_exit(1);
            } catch (const std::runtime_error&) {
                ::_exit(0);
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit code, so WIFEXITED is asked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << (asLink ? "link" : "foreign folder");
    }
    fs::remove_all(planted);
}

mode_t ModeOf(const fs::path& path)
{
    struct stat info
    {};
    // Keeps only the permission bits; a missing folder gives 0 and so fails the comparison with
    // 0700.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(Folders, StateFolderFollowsXdgStateHomeElseTheHomeFolderAndIsMadePrivate)
{
    testpaths::TempDir dir;
    const fs::path home = dir.Path() / "home";
    fs::create_directory(home);
    ScopedEnvironment homeVariable("HOME", home.c_str());
    const fs::path stateHome = dir.Path() / "state" / "deeper";
    struct Case
    {
        // Null stands for a variable that is not set.
        const char* xdgStateHome;
        fs::path expected;
        // The topmost folder that StateFolder has to make itself; its parent exists already.
        fs::path firstMade;
    };
    const Case cases[] = {
        {stateHome.c_str(), stateHome / "Vrenn", dir.Path() / "state"},
        {nullptr, home / ".local" / "state" / "Vrenn", home / ".local"},
        // Relative values do not count.
        {"relative/state", home / ".local" / "state" / "Vrenn", home / ".local"},
    };
    // With this mask a plain mkdir would leave 0755, so 0700 must have been asked for.
    const mode_t oldMask = ::umask(022);
    // For the first case the inner loop checks Vrenn, deeper and state, then stops at the test's
    // own folder. The third case finds its folders already made by the second.
    for (const Case& c : cases) {
        ScopedEnvironment variable("XDG_STATE_HOME", c.xdgStateHome);
        EXPECT_EQ(platform::StateFolder(), c.expected.string() + "/");
        // Missing parents are made private too, as the base directory rules ask.
        for (fs::path folder = c.expected; folder != c.firstMade.parent_path(); folder = folder.parent_path()) {
            EXPECT_EQ(ModeOf(folder), 0700u) << folder;
        }
    }
    ::umask(oldMask);
}

TEST(Folders, StateFolderClosesAnOpenFolderOfTheUserAndRefusesWhatIsNot)
{
    testpaths::TempDir dir;
    ScopedEnvironment stateHome("XDG_STATE_HOME", dir.Path().c_str());
    const fs::path folder = dir.Path() / "Vrenn";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    // The user's own open folder is accepted and closed to others, not refused.
    EXPECT_EQ(platform::StateFolder(), folder.string() + "/");
    EXPECT_EQ(ModeOf(folder), 0700u);

    fs::remove(folder);
    // A plain file under the same name can be neither used nor tightened.
    std::ofstream(folder) << "a file where the folder goes";
    EXPECT_THROW(platform::StateFolder(), std::runtime_error);
}

TEST(Folders, StateFolderRefusesAFolderOfAnotherUser)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "needs root to act as two users";
    }
    testpaths::TempDir dir;
    ScopedEnvironment stateHome("XDG_STATE_HOME", dir.Path().c_str());
    const fs::path folder = dir.Path() / "Vrenn";
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ::chmod(folder.c_str(), 0755);
    // Caught by hand rather than with EXPECT_THROW, because the message must name the refused
    // folder.
    try {
        platform::StateFolder();
        FAIL() << "another user's folder was taken";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(folder.string()), std::string::npos) << error.what();
    }
    // Root could have changed it to 0700, so an unchanged mode shows the refusal came first.
    EXPECT_EQ(ModeOf(folder), 0755u) << "left as it was";
}

} // namespace
