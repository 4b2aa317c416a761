/*
 * Checks replacing a file's contents and renaming over a target, using real files in a temporary
 * folder that each test makes for itself. Besides the contents, the tests look at what is left in
 * the folder, since a stray temporary or a half-made target would show only there.
 */
#include "platform/AtomicFile.h"

#include "common/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesOrCreatesTheWholeFileAndLeavesNoTemporaryBehind)
{
    testpaths::TempDir dir;
    const fs::path target = dir.Path() / "settings 游戏.ini";
    // The length is given because the text has a zero byte inside: 5 + 1 + 4 = 10. Without it the
    // string would end at "first".
    platform::ReplaceFileContents(testpaths::Utf8(target), std::string("first\0line", 10));
    EXPECT_EQ(testpaths::ReadAll(target), std::string("first\0line", 10));
    platform::ReplaceFileContents(testpaths::Utf8(target), "2");
    EXPECT_EQ(testpaths::ReadAll(target), "2");
    platform::ReplaceFileContents(testpaths::Utf8(target), "");
    EXPECT_EQ(testpaths::ReadAll(target), "");
    // One entry after three writes: the target itself and no temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, AFailureNamesTheFileAndChangesNothing)
{
    testpaths::TempDir dir;
    const std::string missingFolder = testpaths::Utf8(dir.Path() / "missing" / "file.txt");
    try {
        platform::ReplaceFileContents(missingFolder, "x");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(missingFolder), std::string::npos) << error.what();
    }
    const fs::path from = dir.Path() / "partial";
    const fs::path to = dir.Path() / "target";
    // The source was never created, so the rename has to fail, and it must not leave an empty
    // target.
    EXPECT_THROW(platform::RenameOver(testpaths::Utf8(from), testpaths::Utf8(to)), std::runtime_error);
    EXPECT_FALSE(fs::exists(to));
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(AtomicFile, RenameOverReplacesAnExistingTarget)
{
    testpaths::TempDir dir;
    const fs::path from = dir.Path() / "download.part";
    const fs::path to = dir.Path() / "download";
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the rename.
    std::ofstream(from, std::ios::binary) << "new";
    std::ofstream(to, std::ios::binary) << "old contents";
    platform::RenameOver(testpaths::Utf8(from), testpaths::Utf8(to));
    EXPECT_EQ(testpaths::ReadAll(to), "new");
    EXPECT_FALSE(fs::exists(from));
}

} // namespace
