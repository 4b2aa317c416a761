// The real launcher program as root, the way operators often try it first, without the web engine's
// sandbox switch in its environment: the engine cannot start its sandbox for root and would end the whole
// program without a window or a word. The launcher turns the sandbox off itself, says so, and its page
// comes from the operator's server.
#include "common/EventWait.h"
#include "common/NginxServer.h"
#include "common/PrivateNetwork.h"
#include "common/RunProgram.h"
#include "common/TestPaths.h"
#include "core/LauncherProcess.h"
#include "support/ByteSource.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The demo skin with its home page, which the web page control shows first, on the test's server.
std::vector<std::uint8_t> DemoSkinWithHomePage(const fs::path& scratch, const std::string& homePage)
{
    std::string text = testpaths::ReadAll(testpaths::SourceDir() / "demo" / "skin" / "demo.txt");
    const std::string local = "URL = 'notice.html'";
    const auto at = text.find(local);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, local.size(), "URL = '" + homePage + "'");
    // The pictures are named relative to the text: ../art/.
    fs::create_directories(scratch / "skin");
    fs::create_directory_symlink(testpaths::SourceDir() / "demo" / "art", scratch / "art");
    std::ofstream(scratch / "skin" / "demo.txt", std::ios::binary) << text;
    const fs::path skin = scratch / "demo.skin";
    const ProgramRun run =
        RunProgram(LAUNCHER_SKIN_TOOL, {"compile", (scratch / "skin" / "demo.txt").string(), "-o", skin.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadWholeFile(skin.string());
}

bool StillRunning(pid_t pid)
{
    const std::string stat = testpaths::ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const auto end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

TEST(LauncherAsRoot, TurnsTheWebEngineSandboxOffSaysSoAndShowsThePage)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "runs as root only";
    }
    if (!InPrivateNetwork()) {
        RunCurrentTestInPrivateNetwork();
        return;
    }
    testpaths::TempDir temp;
    const fs::path runtime = temp.Path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);

    NginxServer web;
    web.WriteFile("notice.html", "<html><body>公告</body></html>");
    // The page shows once the server directory is in.
    web.WriteFile("srvlist.json", QByteArray::fromStdString(
                                      testpaths::ReadAll(testpaths::SourceDir() / "demo" / "www" / "srvlist.json")));
    web.WriteFile("modinfo.json", R"({"resVer":"1","modData":[{"id":"1","srvlist":")" +
                                      web.Url(QStringLiteral("/srvlist.json")).toUtf8() + R"("}]})");
    AExecutableStructure record;
    record.sTitle = "Root 测试服";
    record.ServerListURL = web.Url(QStringLiteral("/modinfo.json")).toStdString();
    record.sAppName = "RootTest";
    const fs::path program = PackLauncher(
        temp.Path() / "launcher", record,
        DemoSkinWithHomePage(temp.Path() / "scratch", web.Url(QStringLiteral("/notice.html")).toStdString()));

    LauncherProcess::Options options;
    options.ownNetwork = false;
    options.unset = {QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")};
    // The browser engine frees some of its own objects through base pointers of another size when the
    // window goes (see tests/ui/AsanOptions.cpp).
    options.environment = {{QStringLiteral("ASAN_OPTIONS"),
                            qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":new_delete_type_mismatch=0")}};
    LauncherProcess launcher(program, runtime, temp.Path(), options);
    ASSERT_TRUE(launcher.WaitForLog("以 root 身份运行: 网页引擎的沙箱不能在 root 下启动, 网页在沙箱之外显示"))
        << launcher.Log();
    ASSERT_TRUE(launcher.WaitForLog("网页模块已载入")) << launcher.Log();
    EXPECT_TRUE(WaitFor([&] { return web.AccessLog().find("GET /notice.html 200") != std::string::npos; },
                        LauncherProcess::kPatience))
        << launcher.LogSoFar();
    // The engine has started its helper processes by now; the launcher still runs (not even a zombie that
    // nobody has reaped yet).
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(StillRunning(launcher.Pid())) << launcher.LogSoFar();
    EXPECT_EQ(launcher.LogSoFar().find("Running as root without --no-sandbox"), std::string::npos);
}

} // namespace
