#include "common/ElfNotes.h"
#include "common/FolderContents.h"
#include "common/LogCapture.h"
#include "common/OtherFileSystemFolder.h"
#include "common/RandomBytes.h"
#include "core/ControllerFixture.h"
#include "core/GameFolder.h"
#include "core/RegistryPath.h"
#include "core/StartupUpdates.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

std::string SeededBytes(std::size_t size, unsigned seed)
{
    const std::vector<std::uint8_t> bytes = RandomBytes(size, seed);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

nlink_t LinkCount(const fs::path& path)
{
    struct stat status
    {};
    return stat(path.c_str(), &status) == 0 ? status.st_nlink : 0;
}

// Files below the folder whose name says they were being written.
std::vector<fs::path> PartFiles(const fs::path& folder)
{
    std::vector<fs::path> parts;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().find(".part") != std::string::npos) {
            parts.push_back(entry.path());
        }
    }
    return parts;
}

// The start-up sequence through the controller, with a launcher folder that carries a player bundle's run-time
// and a remembered game folder, on one disk or on two. No update steps: the bars are the copy's alone.
class GameFolderCopyTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        createUpdates_ = [](TUpdateStepsContext) { return std::unique_ptr<IStartupUpdates>(); };
    }

    // The launcher in `folder`, with these run-time files listed beside it.
    void PlaceLauncher(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& runtime)
    {
        launcherFolder_ = Q(folder) + QLatin1Char('/');
        // The version the fixture's launcher file gives, and bytes enough for several pieces.
        fs::create_directories(folder);
        elfnotes::WriteElfWithNote(folder / "launcher", "游戏登陆器", {1, 0, 0, 0});
        std::ofstream(folder / "launcher", std::ios::binary | std::ios::app) << SeededBytes(1536 * 1024, 1);
        std::string list = "launcher-runtime.txt\n";
        for (const auto& [file, contents] : runtime) {
            WriteText(folder / file, contents);
            list += file + "\n";
        }
        WriteText(folder / "launcher-runtime.txt", list);
    }

    // The game folder the launcher remembers for its channel.
    void RememberGameFolder(const fs::path& folder)
    {
        fs::create_directories(folder);
        ASSERT_TRUE(WriteRegistryPath(1, kGameFolderKey, GameFolderValueName(7), Q(folder) + QLatin1Char('/')));
    }

    // A fresh controller (one per process) on a fresh window with one bar of each kind.
    TuClientApp& StartWithBars()
    {
        controller_.reset();
        TuClientApp& app = Start();
        view_->currentBars.resize(1);
        view_->allBars.resize(1);
        return app;
    }

    bool Shown(const QString& text, TColor color) const
    {
        for (const FakeMainView::StatusLabel& label : view_->statusShown) {
            if (label.text == text && label.color == color) {
                return true;
            }
        }
        return false;
    }

    fs::path LauncherFolder() const { return launcherFolder_.toStdString(); }

    OtherFileSystemFolder other_;
};

const QString kCopying = QStringLiteral("正在复制登陆器到游戏目录...");
const QString kCopyFailed = QStringLiteral("复制登陆器到游戏目录失败");

TEST_F(GameFolderCopyTest, TheCopyMovesTheBarsByBytesAndTheNextStepsWaitForIt)
{
    if (!other_.ApartFrom(temp_.Path())) {
        GTEST_SKIP() << "no tmpfs at /dev/shm beside the temporary folder";
    }
    const std::vector<std::pair<std::string, std::string>> runtime{
        {"lib/libQt6Core.so.6", SeededBytes(3 * 1024 * 1024 + 5, 2)},
        {"launcher-webview.so", SeededBytes(1024 * 1024, 3)},
        {"qt.conf", "[Paths]\nPrefix=.\n"}};
    const struct
    {
        const char* name;
        bool otherDisk;
    } cases[] = {{"game folder on another disk", true}, {"one disk: hard links", false}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        PlaceLauncher((c.otherDisk ? other_.Path() : temp_.Path()) / ("download" + std::to_string(run)), runtime);
        const fs::path game = temp_.Path() / ("game" + std::to_string(run));
        RememberGameFolder(game);
        elfnotes::WriteElfWithNote(game / "client.exe", "game Module", {2, 0, 0, 0});
        StartWithBars();
        LogCapture log;
        RunStartupSequence();

        qint64 total = static_cast<qint64>(fs::file_size(LauncherFolder() / "launcher") +
                                           fs::file_size(LauncherFolder() / "launcher-runtime.txt") +
                                           fs::file_size(game / "client.exe"));
        for (const auto& [file, contents] : runtime) {
            total += static_cast<qint64>(contents.size());
            EXPECT_EQ(testpaths::ReadAll(game / file), contents) << file;
            EXPECT_EQ(LinkCount(game / file), c.otherDisk ? 1u : 2u) << file;
        }
        EXPECT_EQ(testpaths::ReadAll(game / "TestLauncher"), testpaths::ReadAll(LauncherFolder() / "launcher"));
        EXPECT_EQ(testpaths::ReadAll(game / "Game.exe"), testpaths::ReadAll(game / "client.exe"));
        EXPECT_TRUE(PartFiles(game).empty());

        const IMainView::ProgressBarState current = view_->currentBars[0];
        EXPECT_EQ(current.max, total);
        EXPECT_EQ(current.position, total);
        EXPECT_EQ(view_->allBars[0].max, 1);
        EXPECT_EQ(view_->allBars[0].position, 1);
        EXPECT_TRUE(Shown(kCopying, kColorGreen));
        EXPECT_FALSE(view_->statusHistory.contains(kCopyFailed));
        // The next steps waited for the copy, and ran.
        EXPECT_TRUE(log.HasInOrder(
            {"复制登陆器运行库 4 个文件, 0 个失败 " + Q(game).toStdString() + "/",
             "备份游戏主程序  " + Q(game).toStdString() + "/client.exe 复制到 " + Q(game).toStdString() + "/Game.exe",
             "载入分辨率 窗体控件数量:0  分辨率序号:0"}));
        EXPECT_FALSE(controller_->Busy());

        // The next start finds everything in place: no bar moves, no copy is announced.
        StartWithBars();
        RunStartupSequence();
        EXPECT_EQ(view_->currentBars[0].max, 0);
        EXPECT_FALSE(view_->statusHistory.contains(kCopying));
    }
}

TEST_F(GameFolderCopyTest, AFileThatCannotBePlacedShowsARedStatusAndStartUpGoesOn)
{
    const fs::path game = temp_.Path() / "game";
    const struct
    {
        const char* name;
        // Makes one file impossible to place.
        std::function<void()> spoil;
        std::string logged;
    } cases[] = {
        {"a folder stands in the launcher's place", [game] { WriteText(game / "TestLauncher" / "inside", "x"); },
         "复制登陆器文件失败 " + game.string() + "/TestLauncher: "},
        {"the run-time list names a file that is not there",
         [this] { WriteText(LauncherFolder() / "launcher-runtime.txt", "qt.conf\nlib/gone.so\n"); },
         "复制登陆器运行库失败 " + (temp_.Path() / "download" / "lib" / "gone.so").string() + ": 不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game);
        PlaceLauncher(temp_.Path() / "download", {{"qt.conf", "[Paths]\n"}});
        RememberGameFolder(game);
        c.spoil();
        StartWithBars();
        LogCapture log;
        RunStartupSequence();
        EXPECT_TRUE(Shown(kCopyFailed, kColorRed));
        EXPECT_TRUE(log.HasContaining(c.logged)) << c.logged;
        EXPECT_TRUE(log.HasInOrder({"Print " + kCopyFailed.toStdString(), "载入分辨率 窗体控件数量:0  分辨率序号:0"}));
        // Play goes on from where the launcher runs: the tree is filled and takes selections.
        EXPECT_FALSE(controller_->Busy());
        EXPECT_TRUE(controller_->AllowTreeChange());
        EXPECT_GT(view_->tree.NodeCount(), 0);
        EXPECT_EQ(testpaths::ReadAll(game / "qt.conf"), "[Paths]\n") << "what could be placed is there";
        EXPECT_TRUE(PartFiles(game).empty());
    }
}

// Quitting while a big run-time crosses to another disk: the sequence ends at once, the copy stops at its next
// piece, and nothing half-written stands under a final name. A sparse source of 2 GiB takes no room and far
// longer to copy than the window takes to hear of the first bytes.
TEST_F(GameFolderCopyTest, QuittingMidCopyEndsTheSequenceAtOnceAndLeavesNoPartialFile)
{
    if (!other_.ApartFrom(temp_.Path())) {
        GTEST_SKIP() << "no tmpfs at /dev/shm beside the temporary folder";
    }
    const fs::path download = other_.Path() / "download";
    PlaceLauncher(download, {{"qt.conf", "[Paths]\n"}, {"lib/libQt6WebEngineCore.so.6", ""}, {"plugins/x.so", "x"}});
    constexpr std::uintmax_t kBig = std::uintmax_t{2} << 30;
    fs::resize_file(download / "lib/libQt6WebEngineCore.so.6", kBig);
    const fs::path game = temp_.Path() / "game";
    RememberGameFolder(game);
    StartWithBars();

    bool finished = false;
    QObject::connect(controller_.get(), &TuClientApp::StartupFinished, [&finished] { finished = true; });
    // The window's thread keeps running while the copy does: its timer sees the bytes move.
    qint64 seenMidway = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const IMainView::ProgressBarState bar = view_->currentBars[0];
        if (seenMidway == 0 && bar.position > 0 && bar.position < bar.max) {
            seenMidway = bar.position;
            controller_->CloseLauncher();
        }
    });
    timer.start(5);
    LogCapture log;
    controller_->BeginStartup();
    ASSERT_TRUE(WaitFor([&finished] { return finished; }, 60000));
    EXPECT_GT(seenMidway, 0);
    EXPECT_TRUE(Shown(kCopying, kColorGreen));
    EXPECT_EQ(view_->closeRequests, 1);
    timer.stop();
    // Going away waits for the worker, which stops at its next piece.
    controller_.reset();
    EXPECT_TRUE(log.Has("取消 游戏目录"));
    EXPECT_FALSE(log.HasContaining("载入分辨率")) << "no later step runs";
    EXPECT_TRUE(log.Has("复制登陆器运行库已停止 " + Q(game).toStdString() + "/")) << "the copy stopped before its end";

    EXPECT_TRUE(PartFiles(game).empty());
    ASSERT_FALSE(fs::exists(game / "lib/libQt6WebEngineCore.so.6"));
    EXPECT_FALSE(fs::exists(game / "plugins/x.so"));
    // The launcher goes last: without it the next start renews the copy and its whole run-time.
    EXPECT_FALSE(fs::exists(game / "TestLauncher"));
    // The small files before the big one are there whole, or not at all.
    for (const auto& [file, contents] : FolderContents(game)) {
        EXPECT_EQ(contents, testpaths::ReadAll(download / file)) << file;
    }
}

} // namespace
