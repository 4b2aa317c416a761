// The real launcher program, packed for an operator whose signing key is distinctive, goes the whole road
// of a game start in a window of its own: documents from nginx, the login server's handshake, a click on
// start, the game client started. Nothing it wrote (its log on standard error and in its log file, its
// settings, what it remembers for the machine, its desktop entry, the game folder) may hold a key text or
// the signing key in the clear.
#include "common/EventWait.h"
#include "common/GameClientReport.h"
#include "common/NginxServer.h"
#include "common/PrivateNetwork.h"
#include "common/RunProgram.h"
#include "common/SecretScan.h"
#include "common/TestPaths.h"
#include "common/VirtualDisplay.h"
#include "core/LauncherProcess.h"
#include "deployment/DeploymentSettings.h"
#include "peers/LoginServerSimulator.h"
#include "support/ByteSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The demo skin: a 867x461 window, which the launcher centres on the screen, with its start button at
// (650, 386), 186x52.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
constexpr int kStartX = (kScreenWidth - 867) / 2 + 650 + 186 / 2;
constexpr int kStartY = (kScreenHeight - 461) / 2 + 386 + 52 / 2;

std::vector<std::uint8_t> DemoSkin(const fs::path& scratch)
{
    const fs::path skin = scratch / "demo.skin";
    const ProgramRun run =
        RunProgram(LAUNCHER_SKIN_TOOL, {"compile", LAUNCHER_SOURCE_DIR "/demo/skin/demo.txt", "-o", skin.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadWholeFile(skin.string());
}

bool Exists(const fs::path& folder, const std::string& extension)
{
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->path().extension() == extension) {
            return true;
        }
    }
    return false;
}

TEST(LauncherSecrets, TheLauncherProgramWritesNoKeyInTheClearThroughAGameStart)
{
    if (!InPrivateNetwork()) {
        RunCurrentTestInPrivateNetwork();
        return;
    }
    if (!fs::exists(BuiltLauncher())) {
        GTEST_SKIP() << "the launcher is not built: " << BuiltLauncher();
    }
    VirtualDisplay display(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
    if (display.Name().empty()) {
        GTEST_SKIP() << "no Xvfb";
    }
    testpaths::TempDir temp;
    const fs::path scratch = temp.Path() / "scratch";
    const fs::path launcherFolder = temp.Path() / "launcher";
    const fs::path gameFolder = launcherFolder / "GameClient0";
    const fs::path tmp = temp.Path() / "tmp";
    const fs::path runtime = temp.Path() / "runtime";
    const fs::path working = temp.Path() / "working";
    for (const fs::path& folder : {scratch, gameFolder, tmp, runtime, working}) {
        fs::create_directories(folder);
    }
    fs::permissions(runtime, fs::perms::owner_all);

    NginxServer web;
    web.WriteFile("srvlist.json", R"({"resVer":"1","srvRoot":"","serverGroup":[{"tag":1,"hide":0,"name":"一区"}],)"
                                  R"("custom":{},"serverData":[{"tag":1,"mainsrvid":1,"state":1,"srvip":"127.0.0.1",)"
                                  R"("srvid":"1001","srvname":"本地服","port":"7000","beta":"0","urlsuffix":"",)"
                                  R"("name_color":"#FFFFFF"}]})");
    web.WriteFile("modinfo.json", R"({"resVer":"1","modData":[{"id":"1","winURL":")" +
                                      web.Url(QStringLiteral("/mods/")).toUtf8() + R"(","srvlist":")" +
                                      web.Url(QStringLiteral("/srvlist.json")).toUtf8() + R"("}]})");
    TLoginServerSimulator loginServer{std::string(deployment::kCoderDefaultKey)};
    ASSERT_TRUE(loginServer.Listen(7000));

    const std::string signKey = "OperatorSign-\xe5\xaf\x86-5d1e0c77a9";
    AExecutableStructure record;
    record.sTitle = "Secret 测试服";
    record.ServerListURL = web.Url(QStringLiteral("/modinfo.json")).toStdString();
    record.sAppName = "SecretTest";
    record.sSignKey = signKey;
    record.nGMNum = 7;
    const fs::path program = PackLauncher(launcherFolder, record, DemoSkin(scratch));
    // Not inside a game folder and nothing remembered: the game is "GameClient0" beside the launcher.
    fs::copy_file(LAUNCHER_FAKE_GAME_CLIENT, gameFolder / "Game.exe");

    LauncherProcess::Options options;
    options.ownNetwork = false;
    options.environment = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                           {QStringLiteral("DISPLAY"), QString::fromStdString(display.Name())},
                           {QStringLiteral("TMPDIR"), QString::fromStdString(tmp.string())},
                           // The browser engine frees some of its own objects through base pointers of
                           // another size when the window goes (see src/ui/webview/SanitizerDefaults.cpp).
                           {QStringLiteral("ASAN_OPTIONS"),
                            qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":new_delete_type_mismatch=0")}};
    LauncherProcess launcher(program, runtime, working, options);
    const auto logged = [&](const std::string& part) {
        return WaitFor([&] { return launcher.LogSoFar().find(part) != std::string::npos; }, LauncherProcess::kPatience);
    };
    ASSERT_TRUE(logged("Print 服务器状态良好")) << launcher.LogSoFar();

    // The player presses start (again, should the window not have taken the first click).
    std::optional<GameClientReport> report;
    for (int click = 0; click < 5 && !report; ++click) {
        const ProgramRun xdotool =
            RunProgram("xdotool", {"mousemove", std::to_string(kStartX), std::to_string(kStartY), "click", "1"},
                       {.environment = {{"DISPLAY", display.Name()}}});
        ASSERT_EQ(xdotool.exitCode, 0) << xdotool.err;
        WaitFor([&] { return (report = GameClientReport::Read(gameFolder)).has_value(); }, 5s);
    }
    ASSERT_TRUE(report.has_value()) << launcher.LogSoFar();
    EXPECT_EQ(DecodeEnvJsonFile(report->envJson).value(QStringLiteral("signkey")).toString().toStdString(), signKey)
        << "the client still gets it, enciphered";
    EXPECT_EQ(launcher.WaitForExit(), 0) << launcher.Log();

    // What start-up and the start wrote, so that the scan below has it all before it.
    const fs::path state = runtime / "home" / ".local" / "state" / "Vrenn";
    EXPECT_TRUE(fs::exists(state / (record.sTitle + ".ini"))) << "the settings file";
    // The log file holds what standard error held.
    const std::string logFile = testpaths::ReadAll(state / (record.sTitle + ".log"));
    EXPECT_NE(logFile.find("Print 服务器状态良好"), std::string::npos) << logFile;
    EXPECT_TRUE(Exists(runtime / "home" / ".config", ".ini")) << "the machine's remembered values";
    EXPECT_TRUE(Exists(runtime / "home", ".desktop")) << "the desktop entry";
    EXPECT_TRUE(fs::exists(gameFolder / "env.json"));

    std::vector<Secret> secrets = DeploymentSecrets();
    secrets.push_back({"sSignKey", signKey});
    EXPECT_EQ(SecretsIn(launcher.Log(), secrets), std::vector<std::string>{});
    // Programs are skipped: the packed launcher and its copy in the game folder carry the record by design.
    // The fake client's report is its own, not the launcher's.
    for (const fs::path& folder : {launcherFolder, tmp, runtime, working}) {
        EXPECT_EQ(SecretsInFiles(folder, secrets, {"fake-client-report.txt"}), std::vector<std::string>{});
    }
}

} // namespace
