#include "common/TestPaths.h"
#include "platform/UserFiles.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::FileOwner;

// What another user could put in a shared folder under the name the launcher reads: none of it is read.
TEST(UserFilesPosix, LinksPipesAndOtherUsersFilesAreNotTheUsers)
{
    testpaths::TempDir dir;
    const fs::path target = dir.Path() / "own.ini";
    std::ofstream(target) << "own settings";
    const fs::path link = dir.Path() / "link.ini";
    fs::create_symlink(target, link);
    const fs::path pipe = dir.Path() / "pipe.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    std::vector<fs::path> others{link, pipe};
    if (const passwd* nobody = ::getpwnam("nobody"); ::geteuid() == 0 && nobody != nullptr) {
        const fs::path foreign = dir.Path() / "foreign.ini";
        std::ofstream(foreign) << "planted settings";
        ASSERT_EQ(::chown(foreign.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        others.push_back(foreign);
    }
    for (const fs::path& other : others) {
        std::string bytes;
        EXPECT_EQ(platform::OwnerOf(other), FileOwner::Other) << other;
        // A pipe with no writer must not hang the read either.
        EXPECT_EQ(platform::ReadUserFile(other, bytes), FileOwner::Other) << other;
        EXPECT_EQ(bytes, "") << other;
    }
}

} // namespace
