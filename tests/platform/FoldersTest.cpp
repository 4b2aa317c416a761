/*
 * Checks the folder functions against the running test program and the process's real current
 * folder. Folder names come back with a trailing delimiter, so a file name can be appended
 * directly.
 */
#include "platform/Folders.h"

#include "common/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(Folders, ExecutablePathAndFolderNameTheRunningProgram)
{
    const std::string path = platform::ExecutablePath();
    EXPECT_TRUE(fs::is_regular_file(testpaths::FromUtf8(path))) << path;
    // Ties the test to the name of its executable: renaming that target breaks this line.
    EXPECT_EQ(testpaths::FromUtf8(path).stem(), "platform_tests");
    const std::string folder = platform::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), platform::PathDelimiter());
    EXPECT_EQ(folder + testpaths::Utf8(testpaths::FromUtf8(path).filename()), path);
}

TEST(Folders, CurrentFolderCanBeSetAndReadBack)
{
    testpaths::TempDir dir;
    const std::string before = platform::CurrentFolder();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), platform::PathDelimiter());
    ASSERT_TRUE(platform::SetCurrentFolder(testpaths::Utf8(dir.Path())));
    // The system may report the folder with symbolic links resolved, so the expected path is made
    // canonical first.
    EXPECT_EQ(platform::CurrentFolder(), testpaths::Utf8(fs::canonical(dir.Path())) + platform::PathDelimiter());
    EXPECT_FALSE(platform::SetCurrentFolder(testpaths::Utf8(dir.Path() / "missing")));
    EXPECT_FALSE(platform::SetCurrentFolder(""));
    // The current folder belongs to the whole process, so later tests would otherwise start in the
    // temporary one.
    ASSERT_TRUE(platform::SetCurrentFolder(before));
}

} // namespace
