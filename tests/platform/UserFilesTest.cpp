/*
 * Checks how OwnerOf and ReadUserFile sort a path by what lies there: the user's own regular file
 * is User, nothing at all is Missing, and a folder is Other. Only a User file yields bytes; for
 * the rest the output must come back empty.
 */
#include "platform/UserFiles.h"

#include "common/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::FileOwner;

TEST(UserFiles, TheUsersOwnFileIsReadAndNothingElseIs)
{
    testpaths::TempDir dir;
    const fs::path own = dir.Path() / "设置.ini";
    std::ofstream(own, std::ios::binary) << std::string("[客户端]\r\n\0x", 13);
    const fs::path folder = dir.Path() / "folder.ini";
    fs::create_directory(folder);
    const fs::path missing = dir.Path() / "missing.ini";

    // Old content shows whether the read replaces the buffer or adds to it.
    std::string bytes = "stale";
    EXPECT_EQ(platform::ReadUserFile(testpaths::Utf8(own), bytes), FileOwner::User);
    EXPECT_EQ(bytes, std::string("[客户端]\r\n\0x", 13));
    EXPECT_EQ(platform::OwnerOf(testpaths::Utf8(own)), FileOwner::User);

    EXPECT_EQ(platform::ReadUserFile(testpaths::Utf8(missing), bytes), FileOwner::Missing);
    // The buffer still held the file read before, so a failed read must clear it.
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(platform::OwnerOf(testpaths::Utf8(missing)), FileOwner::Missing);
    // A path whose parent does not exist counts as missing too.
    EXPECT_EQ(platform::OwnerOf(testpaths::Utf8(missing / "below")), FileOwner::Missing);

    EXPECT_EQ(platform::OwnerOf(testpaths::Utf8(folder)), FileOwner::Other);
    EXPECT_EQ(platform::ReadUserFile(testpaths::Utf8(folder), bytes), FileOwner::Other);
    EXPECT_EQ(bytes, "");
}

} // namespace
