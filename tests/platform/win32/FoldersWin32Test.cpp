/*
 * Checks the folder functions against a temporary folder set in TMP, and the executable's folder
 * against a changed current folder. Folder names are expected to end with a backslash, so a file
 * name can be appended directly.
 */
#include "common/ScopedEnvironment.h"
#include "common/TestPaths.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

namespace {

TEST(FoldersWin32, TempFolderFollowsTmpAndEndsWithABackslash)
{
    testpaths::TempDir dir;
    const std::string folder = testpaths::Utf8(dir.Path());
    ScopedEnvironment tmp("TMP", folder.c_str());
    EXPECT_EQ(platform::TempFolder(), folder + "\\");
    EXPECT_EQ(platform::PathDelimiter(), '\\');
}

// The settings have always been kept in the user's temporary folder on Windows; the log goes beside them.
TEST(FoldersWin32, StateFolderIsTheTemporaryFolder)
{
    testpaths::TempDir dir;
    const std::string folder = testpaths::Utf8(dir.Path());
    ScopedEnvironment tmp("TMP", folder.c_str());
    EXPECT_EQ(platform::StateFolder(), folder + "\\");
}

TEST(FoldersWin32, ExecutableFolderIsTheProgramsOwnWhateverTheCurrentFolder)
{
    testpaths::TempDir dir;
    const std::string before = platform::CurrentFolder();
    // The current folder is moved away only while the executable's folder is asked for. It is put
    // back before the checks, as Windows does not delete a folder that is some process's current
    // one.
    ASSERT_TRUE(platform::SetCurrentFolder(testpaths::Utf8(dir.Path())));
    const std::string folder = platform::ExecutableFolder();
    ASSERT_TRUE(platform::SetCurrentFolder(before));
    EXPECT_NE(folder, platform::CurrentFolder() + "x");
    EXPECT_TRUE(std::filesystem::is_regular_file(testpaths::FromUtf8(folder + "platform_tests.exe"))) << folder;
}

} // namespace
