#include "common/TestPaths.h"
#include "platform/AtomicFile.h"
#include "platform/win32/PeerProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path)
{
    std::ofstream(path) << "half written";
}

fs::path Leftover(const fs::path& folder, DWORD writer, int counter)
{
    return folder / ("settings.ini.tmp" + std::to_string(writer) + "-" + std::to_string(counter));
}

TEST(AtomicFileWin32, TheNextWriteRemovesTheTemporaryFilesOfWritersThatAreGoneAndNothingElse)
{
    testpaths::TempDir dir;
    const fs::path target = dir.Path() / "settings.ini";

    // Ended, its handle still open here, so its number is still its own.
    PeerProcess ended(L"no-such-command");
    ASSERT_TRUE(ended.Started());
    ASSERT_EQ(ended.Wait(), 101);
    // Ended and forgotten: no process has its number any more.
    DWORD forgottenId = 0;
    {
        PeerProcess forgotten(L"no-such-command");
        ASSERT_EQ(forgotten.Wait(), 101);
        forgottenId = forgotten.Id();
    }
    PeerProcess atWork(L"hold _Vrenn_ATOMIC_W");
    ASSERT_TRUE(atWork.Started());
    const std::vector<fs::path> abandoned{Leftover(dir.Path(), ended.Id(), 0), Leftover(dir.Path(), forgottenId, 1)};
    // A writer at work: its process started before the file was made.
    const fs::path workersFile = Leftover(dir.Path(), atWork.Id(), 2);
    // A killed writer's file whose process number went to a process started after it.
    const fs::path madeBefore = dir.Path() / "made before";
    Touch(madeBefore);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PeerProcess later(L"hold _Vrenn_ATOMIC_X");
    ASSERT_TRUE(later.Started());
    const fs::path reused = Leftover(dir.Path(), later.Id(), 3);
    fs::rename(madeBefore, reused);

    std::vector<fs::path> kept{workersFile, dir.Path() / ("other.ini.tmp" + std::to_string(forgottenId) + "-0"),
                               dir.Path() / ("settings.ini.tmp" + std::to_string(forgottenId) + "-0x")};
    for (const fs::path& path : abandoned) {
        Touch(path);
    }
    for (const fs::path& path : kept) {
        Touch(path);
    }
    // A folder named like a leftover is never removed.
    const fs::path folder = Leftover(dir.Path(), forgottenId, 4);
    fs::create_directory(folder);

    platform::ReplaceFileContents(testpaths::Utf8(target), "new");

    EXPECT_EQ(testpaths::ReadAll(target), "new");
    for (const fs::path& path : abandoned) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    EXPECT_FALSE(fs::exists(reused));
    for (const fs::path& path : kept) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    EXPECT_TRUE(fs::is_directory(folder));
}

} // namespace
