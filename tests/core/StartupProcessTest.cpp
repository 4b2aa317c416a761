#include "common/NginxServer.h"
#include "common/OpenSslTool.h"
#include "common/TestPaths.h"
#include "core/LauncherProcess.h"
#include "trust/Ed25519Key.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kWindowsCreated = "窗口已创建";
const std::string kRaisedLine = "另一个登陆器请求唤起窗口";

// A copy of the built launcher packed with a record of the title, in its own folder. The server list
// address leads nowhere; the launchers run without a network anyway.
fs::path PackedLauncher(const fs::path& folder, const std::string& title)
{
    AExecutableStructure record;
    record.sTitle = title;
    record.ServerListURL = "http://127.0.0.1:9/none";
    record.sAppName = "VrennTest";
    return PackLauncher(folder, record);
}

class StartupProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(BuiltLauncher())) {
            // A skip in SetUp also keeps the test body from running, so a build without the
            // launcher reports skipped tests, not failures.
            GTEST_SKIP() << "the launcher is not built: " << BuiltLauncher();
        }
        fs::create_directory(runtime_);
        // This replaces the mode of the folder, leaving access to its owner alone, before any
        // launcher puts a socket there.
        fs::permissions(runtime_, fs::perms::owner_all);
    }

    // Returns without waiting for the window. All launchers of a test get the same runtime_, which
    // is where they can find each other's sockets.
    std::unique_ptr<LauncherProcess> Start(const fs::path& program, const fs::path& workingFolder = "/")
    {
        return std::make_unique<LauncherProcess>(program, runtime_, workingFolder);
    }

    // Starts a first launcher and waits until its window exists.
    std::unique_ptr<LauncherProcess> StartRunning(const fs::path& program)
    {
        auto launcher = Start(program);
        // An ASSERT cannot be used in a function that returns a value, so a launcher that fails to
        // come up is reported here and still handed back.
        EXPECT_TRUE(launcher->WaitForLog(kWindowsCreated)) << launcher->Log();
        return launcher;
    }

    // Counts socket files, not living processes: one left behind by a killed launcher counts as
    // well.
    size_t SocketCount() const
    {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(runtime_)) {
            count += entry.path().filename().string().starts_with("TSplashForm_Login_VrennZ4.") ? 1 : 0;
        }
        return count;
    }

    testpaths::TempDir dir_;
    // Members are initialised in the order of their declaration, so dir_ must stay above this
    // line.
    fs::path runtime_ = dir_.Path() / "runtime";
};

TEST_F(StartupProcessTest, ASecondLauncherWithTheSameTitleRaisesTheFirstAndEnds)
{
    // The two copies lie in different folders and share just the title, so the title, not the
    // program's path, decides that the second has to end.
    auto first = StartRunning(PackedLauncher(dir_.Path() / "a1", "演示服 A"));
    auto second = Start(PackedLauncher(dir_.Path() / "a2", "演示服 A"));
    EXPECT_EQ(second->WaitForExit(), 0) << second->Log();
    EXPECT_NE(second->Log().find("登陆器已在运行 (_Vrenn_LOGIN_演示服 A), 唤起 1 个登陆器窗口"), std::string::npos)
        << second->Log();
    EXPECT_EQ(second->Log().find(kWindowsCreated), std::string::npos) << "the second launcher made a window";
    EXPECT_TRUE(first->WaitForLog(kRaisedLine)) << first->Log();
}

TEST_F(StartupProcessTest, TwoTitlesRunSideBySideAndAThirdRaisesBoth)
{
    const fs::path titleA = PackedLauncher(dir_.Path() / "a", "Title A");
    const fs::path titleB = PackedLauncher(dir_.Path() / "b", "Title B");
    auto a = StartRunning(titleA);
    auto b = StartRunning(titleB);
    EXPECT_EQ(SocketCount(), 2u);
    // Either title is already running, so each extra launcher ends, yet it raises both windows:
    // the request also reaches launchers with another title.
    for (const fs::path& third : {titleA, titleB}) {
        auto extra = Start(third);
        EXPECT_EQ(extra->WaitForExit(), 0) << extra->Log();
        EXPECT_NE(extra->Log().find("唤起 2 个登陆器窗口"), std::string::npos) << extra->Log();
    }
    // Both were raised twice.
    for (LauncherProcess* launcher : {a.get(), b.get()}) {
        EXPECT_TRUE(launcher->WaitForLog(kRaisedLine, 2)) << launcher->Log();
    }
}

TEST_F(StartupProcessTest, AKilledLauncherBlocksNothing)
{
    const fs::path program = PackedLauncher(dir_.Path() / "a", "Title A");
    auto crashed = StartRunning(program);
    // Kill leaves the process no chance to clean up, unlike Terminate, which the launcher answers
    // by removing its socket.
    crashed->Kill();
    EXPECT_EQ(SocketCount(), 1u) << "the killed launcher's socket should still lie there";

    auto next = StartRunning(program);
    // A leftover socket alone must not pass for a running launcher, or no launcher could start
    // after a crash.
    EXPECT_EQ(next->Log().find("登陆器已在运行"), std::string::npos) << next->Log();
    auto second = Start(program);
    EXPECT_EQ(second->WaitForExit(), 0);
    // The stale socket is not counted as a raised window: just the one living launcher is.
    EXPECT_NE(second->Log().find("唤起 1 个登陆器窗口"), std::string::npos) << second->Log();
    EXPECT_EQ(SocketCount(), 1u) << "the stale socket was not removed";
}

TEST_F(StartupProcessTest, AStopRequestEndsTheLauncherCleanly)
{
    auto launcher = StartRunning(PackedLauncher(dir_.Path() / "a", "Title A"));
    EXPECT_EQ(SocketCount(), 1u);
    launcher->Terminate();
    EXPECT_EQ(launcher->WaitForExit(), 0) << launcher->Log();
    EXPECT_NE(launcher->Log().find("收到结束信号"), std::string::npos);
    // Socket gone, exit code 0 and the logged signal together show an orderly end.
    EXPECT_EQ(SocketCount(), 0u);
}

// Started from a shortcut whose working folder is elsewhere, the launcher works in its own folder; the
// comparison is exact, so a folder differing only in letter case is replaced too.
TEST_F(StartupProcessTest, TheLauncherFolderBecomesCurrentBeforeAnyWindow)
{
    const fs::path home = dir_.Path() / "Game";
    const fs::path program = PackedLauncher(home, "Title A");
    // On a case-sensitive file system this is a second folder beside Game, used as a working
    // folder that differs from home just by one letter's case.
    fs::create_directories(dir_.Path() / "game");
    const struct
    {
        fs::path workingFolder;
        bool changes;
    } cases[] = {{dir_.Path() / "game", true}, {"/", true}, {home, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workingFolder.string());
        auto launcher = Start(program, c.workingFolder);
        ASSERT_TRUE(launcher->WaitForLog(kWindowsCreated)) << launcher->Log();
        // Linux exposes a process's current folder as this link, so the check asks the system and
        // does not depend on the launcher's own log. The process must still be running, hence the
        // ASSERT before it.
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(launcher->Pid()) + "/cwd"), home);
        const size_t changed = launcher->Log().find("当前目录 " + home.string() + "/");
        if (c.changes) {
            ASSERT_NE(changed, std::string::npos) << launcher->Log();
            // Log positions stand for order in time: the folder line has to come before the window
            // line.
            EXPECT_LT(changed, launcher->Log().find(kWindowsCreated));
        } else {
            // When the folder is already right, nothing is logged about it.
            EXPECT_EQ(changed, std::string::npos) << launcher->Log();
        }
    }
}

// Without an appended record the launcher logs why, and its message loop ends as soon as it starts.
TEST_F(StartupProcessTest, AnUnpackedLauncherEndsByItself)
{
    fs::create_directories(dir_.Path() / "plain");
    const fs::path plain = dir_.Path() / "plain" / "launcher";
    // A bare copy, without the PackLauncher step, is what lacks the record.
    fs::copy_file(BuiltLauncher(), plain);
    auto launcher = Start(plain);
    // Code 1 tells this end apart from the 0 of a launcher that gave way to another or was asked
    // to stop.
    EXPECT_EQ(launcher->WaitForExit(), 1) << launcher->Log();
    EXPECT_NE(launcher->Log().find("ReadExeInfo: no configuration record is appended"), std::string::npos)
        << launcher->Log();
    EXPECT_EQ(SocketCount(), 0u);
    // Without a title its log file is named after the program; this is when the player needs it most.
    const std::string logFile = testpaths::ReadAll(runtime_ / "home" / ".local" / "state" / "Vrenn" / "launcher.log");
    EXPECT_NE(logFile.find("ReadExeInfo: no configuration record is appended"), std::string::npos) << logFile;
}

// The keys that launcher-pack put into the copy are read at start and asked of the operator's documents: an
// unsigned mod information is refused, with the reason in the log, and the launcher shows what it shows for
// an address that cannot be reached.
TEST_F(StartupProcessTest, APackedCopyWithTheOperatorsKeyRefusesAnUnsignedModInformation)
{
    NginxServer nginx;
    nginx.WriteFile("mod.json", R"({"modData":[{"srvlist":"http://127.0.0.1:9/none"}],"serial":1,
        "expires":"2099-01-01T00:00:00Z"})");
    const openssltool::KeyPair key = openssltool::MakeEd25519Key(dir_.Path(), "operator");
    const std::vector<Ed25519PublicKey> keys{openssltool::PublicKeyOf(key)};
    AExecutableStructure record;
    record.sTitle = "签名测试";
    record.sAppName = "VrennTest";
    record.ServerListURL = nginx.Url(QStringLiteral("/mod.json")).toStdString();
    const fs::path program = PackLauncher(dir_.Path() / "keyed", record, {}, keys);
    LauncherProcess::Options options;
    // The mirror lives on this test's loopback.
    options.ownNetwork = false;
    auto launcher = std::make_unique<LauncherProcess>(program, runtime_, "/", options);
    ASSERT_TRUE(launcher->WaitForLog("获取登陆器列表失败...")) << launcher->Log();
    EXPECT_NE(launcher->Log().find("签名公钥 SHA-256 " + KeyFingerprint(keys[0])), std::string::npos);
    EXPECT_NE(launcher->Log().find("签名校验拒绝 [signature-missing] " + record.ServerListURL), std::string::npos)
        << launcher->Log();
    EXPECT_NE(launcher->Log().find("更新信息缺少签名，已拒绝"), std::string::npos);
    EXPECT_EQ(launcher->Log().find("192.168."), std::string::npos) << "never the local test servers";
    launcher->Terminate();
    EXPECT_EQ(launcher->WaitForExit(), 0) << launcher->Log();

    // Signed, the same copy takes it.
    nginx.WriteFile("mod.json.sig",
                    QByteArray::fromStdString(openssltool::SignatureOf(key, nginx.Root() / "mod.json")));
    launcher = std::make_unique<LauncherProcess>(program, runtime_, "/", options);
    ASSERT_TRUE(launcher->WaitForLog("更新登陆器列表完成...")) << launcher->Log();
    EXPECT_NE(launcher->Log().find("签名校验通过 " + record.ServerListURL + " serial 1"), std::string::npos)
        << launcher->Log();
    launcher->Terminate();
    EXPECT_EQ(launcher->WaitForExit(), 0) << launcher->Log();
}

} // namespace
