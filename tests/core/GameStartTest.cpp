/*
 * Drives the controller's StartGame against a small fake client that leaves a report of its
 * folder, argument and env.json beside itself. A test picks a server, points the run at a game
 * folder and starts the game; it then checks the messages, labels and close, hide or show requests
 * recorded by the view, the captured log, and the report once the client process has written it.
 * Server and game folder belong to the running controller, so after Restart the start-up sequence,
 * the choice of server and the folder have to be done again, in that order.
 */
#include "common/GameClientReport.h"
#include "common/LogCapture.h"
#include "common/RunProgram.h"
#include "common/ScopedEnvironment.h"
#include "common/SecretScan.h"
#include "core/ControllerFixture.h"
#include "core/GameFolder.h"
#include "core/GameSession.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The controller after its start-up sequence, with a server that has an identifier chosen and a game
// folder holding a fake game client as "Game.exe".
class GameStartTest : public ControllerTest
{
protected:
    // The record has to be complete before Start, because the controller takes it up at start-up.
    // A test that changes a field later, as the sign key test does, must call Restart for the
    // change to count.
    void SetUp() override
    {
        ControllerTest::SetUp();
        record_.nGMNum = 34;
        record_.sGameAddress = "http://127.0.0.1/modlist";
        record_.sSignKey = "sign-key-text";
        Start();
        RunStartupSequence();
    }

    // The values given here come back in ExpectHandedOver: the second name, the address, port
    // 7000, the key and the identifier "1001", which env.json carries as the number 1001. Change
    // them in both places.
    void ChooseServer(const QString& srvid = QStringLiteral("1001"))
    {
        TServerItem& server =
            AddServer(QStringLiteral("电信"), QStringLiteral("一区"), QStringLiteral("127.0.0.1"), 7000, -1, srvid);
        server.Key = "S2V5";
        controller_->ServerComboboxChange(&server);
    }

    // A game folder (with its trailing delimiter) holding the program as Game.exe.
    QString GameFolder(const std::string& name, const fs::path& program)
    {
        // An empty program leaves the folder without Game.exe, which is how the missing file case
        // is made. Calling again with the same name keeps the folder and replaces the program, so
        // a path returned earlier stays valid.
        const fs::path folder = temp_.Path() / name;
        fs::create_directories(folder);
        if (!program.empty()) {
            fs::copy_file(program, folder / "Game.exe", fs::copy_options::overwrite_existing);
        }
        // Overrides the folder that the start-up sequence settled on, so call this after
        // RunStartupSequence. The delimiter matters: callers and launcher alike append file names
        // such as "env.json" directly.
        controller_->LauncherRun().g_sOrenPath = QString::fromStdString(folder.string() + "/");
        return controller_->LauncherRun().g_sOrenPath;
    }

    // The client is a separate process that may still be starting when StartGame returns, so the
    // report is polled every 50 ms. Running out of patience gives an empty optional, which callers
    // must check before they dereference it.
    static std::optional<GameClientReport> WaitForReport(const QString& folder, std::chrono::seconds patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto report = GameClientReport::Read(folder.toStdString())) {
                return report;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    // The launch text and env.json that the client received decipher to what the launcher meant.
    void ExpectHandedOver(const GameClientReport& report)
    {
        // The size comes first because the checks below read at fixed offsets, up to byte 375. A
        // failed ASSERT leaves only this helper: the calling test carries on with its next line.
        const auto record = DecodeLaunchText(report.argument);
        ASSERT_EQ(record.size(), 764u);
        EXPECT_EQ(ShortTextAt(record, 0), "一区");
        EXPECT_EQ(ShortTextAt(record, 31), "127.0.0.1");
        EXPECT_EQ(ShortTextAt(record, 62), "S2V5");
        EXPECT_EQ(ShortTextAt(record, 297), "VrennResource\\");
        EXPECT_EQ(Int32At(record, 348), 7000);
        EXPECT_EQ(Int32At(record, 368), microClients_.port);
        EXPECT_EQ(record[375], 9);
        const QJsonObject env = DecodeEnvJsonFile(report.envJson);
        EXPECT_EQ(env.value(QStringLiteral("serverId")).toInt(), 1001);
        EXPECT_EQ(env.value(QStringLiteral("channel")).toInt(), 7);
        EXPECT_EQ(env.value(QStringLiteral("gm")).toInt(), 34);
        EXPECT_EQ(env.value(QStringLiteral("resolution")).toString(), QStringLiteral("1600x900"));
        EXPECT_EQ(env.value(QStringLiteral("modlist")).toString(), QStringLiteral("http://127.0.0.1/modlist"));
        EXPECT_EQ(env.value(QStringLiteral("signkey")).toString(), QStringLiteral("sign-key-text"));
    }
};

} // namespace

TEST_F(GameStartTest, RefusalsComeInOrderAndWriteNothing)
{
    const QString folder = GameFolder("game", {});
    // Clears what the previous attempt left in the view, so each check below sees the outcome of
    // one attempt alone and an old message cannot pass for a new one.
    const auto attempt = [this] {
        view_->errorMessages.clear();
        view_->statusLabels[0] = {};
        controller_->StartGame();
    };

    // The local test servers have no identifier: they count as no server.
    controller_->ServerComboboxChange(controller_->ServerInfo().ServerList.Items(0));
    attempt();
    EXPECT_EQ(view_->errorMessages, QStringList{QStringLiteral("提示: 请先选择游戏区！")});
    EXPECT_FALSE(microClients_.listening) << "the channel is not even asked";

    // With a server chosen the first refusal is out of the way and the next condition shows. Each
    // block below removes one obstacle and so reveals the one behind it, which pins the order of
    // the checks.
    ChooseServer();
    microClients_.port = 0; // the channel cannot listen
    attempt();
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("无法建立与客户端通信的信道！启动失败。"));
    EXPECT_EQ(view_->statusLabels[0].color, kColorRed);

    microClients_.port = 10003;
    LogCapture log;
    attempt();
    EXPECT_TRUE(microClients_.listening);
    // Server and channel are in order now, and the folder made with an empty program has no
    // Game.exe, so the missing file is what stops the start.
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("客户端文件“Game.exe”不存在，无法启动游戏"));
    EXPECT_TRUE(log.Has("开始启动游戏 "));

    // Same folder name as above, so folder still points at it. Game.exe now exists, and a limit of
    // 0 refuses the start even with no client running.
    GameFolder("game", LAUNCHER_FAKE_GAME_CLIENT);
    controller_->ServerInfo().MaxClient = 0;
    attempt();
    EXPECT_EQ(view_->errorMessages, QStringList{QStringLiteral("提示: 不可打开更多的客户端！")});

    // Covers all the refusals together: env.json may be written only after the last condition has
    // passed, otherwise one of the four attempts would have left it here.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("env.json")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("fake-client-report.txt")));
    EXPECT_EQ(view_->closeRequests, 0);
}

// Differs from the refusal test in when the channel fails: the port is already 0 while the
// start-up sequence runs. Start-up must survive that, and the failure must still be told when the
// player starts the game.
TEST_F(GameStartTest, WithoutAChannelTheStartFailsSayingSo)
{
    microClients_.port = 0; // a channel that cannot listen
    Restart();
    RunStartupSequence();
    ChooseServer();
    GameFolder("game", LAUNCHER_FAKE_GAME_CLIENT);
    controller_->StartGame();
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("无法建立与客户端通信的信道！启动失败。"));
}

TEST_F(GameStartTest, TheNativeClientStartsInAFolderWithSpacesAndQuotesAndTheLauncherEnds)
{
    ChooseServer();
    const QString folder = GameFolder("Aldra \"Game\" 'one'", LAUNCHER_FAKE_GAME_CLIENT);
    // An older and longer env.json lies in the way. Writing over its beginning without cutting it
    // off would leave a tail of the 5000 old bytes behind the new text, and the client would
    // receive both.
    QFile old(folder + QStringLiteral("env.json"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'o'));
    old.close();
    LogCapture log;
    controller_->StartGame();
    EXPECT_EQ(view_->closeRequests, 1) << "the launcher ends once the client runs";
    const auto report = WaitForReport(folder, std::chrono::seconds(30));
    ASSERT_TRUE(report.has_value());
    // The client reports its folder without the closing delimiter, so one is added before the
    // comparison.
    EXPECT_EQ(report->folder + "/", folder.toStdString());
    ExpectHandedOver(*report);
    // The command line begins with the unquoted folder, as the client expects it.
    const std::string commandLine = "sCommandLine " + folder.toStdString() + "Game.exe " + report->argument;
    // The order counts: env.json is logged before the command line, since the client reads the
    // file as soon as it runs.
    EXPECT_TRUE(log.HasInOrder({"开始启动游戏 ", "写入文件 " + folder.toStdString() + "env.json", commandLine}));
}

TEST_F(GameStartTest, AGameFolderChosenInTheDialogIsWhereTheGameStartsAndTheNextRunLooks)
{
    ChooseServer();
    const fs::path chosen = temp_.Path() / "chosen game";
    fs::create_directories(chosen);
    fs::copy_file(LAUNCHER_FAKE_GAME_CLIENT, chosen / "Game.exe");
    const QString folder = QString::fromStdString(chosen.string() + "/");

    // The dialog hands the folder without its delimiter.
    controller_->SetGameFolder(QString::fromStdString(chosen.string()));
    // SetGameFolder must add the delimiter itself. Without it "env.json" and "Game.exe" would be
    // glued to the folder's last name.
    EXPECT_EQ(controller_->LauncherRun().g_sOrenPath, folder);
    controller_->StartGame();
    const auto report = WaitForReport(folder, std::chrono::seconds(30));
    ASSERT_TRUE(report.has_value()) << "the client started from the chosen folder";
    EXPECT_EQ(report->folder + "/", folder.toStdString());

    // Remembered for the channel: the next launcher settles on it, not on a folder of its own.
    Restart();
    EXPECT_TRUE(controller_->LauncherRun().g_sOrenPath.isEmpty()) << "a new run decides afresh";
    RunStartupSequence();
    EXPECT_EQ(controller_->LauncherRun().g_sOrenPath, folder);
}

TEST_F(GameStartTest, TheSignKeyAndTheKeyTextsReachNoLogLineStatusOrFileInTheClear)
{
    // The three escaped bytes are one UTF-8 character, so the key is also followed through text
    // conversion. The hyphen after \x86 is needed: a hex escape takes every hex digit that follows
    // and would swallow the "9f2c" part.
    const std::string signKey = "Sign-\xe5\xaf\x86-9f2c71d04be6a358";
    std::vector<Secret> secrets = DeploymentSecrets();
    secrets.push_back({"sSignKey", signKey});
    // Capturing starts before Restart, so the lines of the start-up with the new key are searched
    // too and not just those of the game start.
    LogCapture log;
    record_.sSignKey = signKey;
    Restart();
    RunStartupSequence();
    ChooseServer();
    const QString folder = GameFolder("secret game", LAUNCHER_FAKE_GAME_CLIENT);
    controller_->StartGame();
    const auto report = WaitForReport(folder, std::chrono::seconds(30));
    ASSERT_TRUE(report.has_value());
    // Shows that this very key was in use during the run. Without this check the searches below
    // would also succeed if the key had never reached the launcher.
    EXPECT_EQ(DecodeEnvJsonFile(report->envJson).value(QStringLiteral("signkey")).toString().toStdString(), signKey)
        << "the client still gets it, enciphered";
    // Destroying the controller has to come before the file search, or the settings file would not
    // yet hold its final content. Nothing below may use controller_ any more.
    controller_.reset(); // saves the settings file

    EXPECT_EQ(SecretsIn(log.AllText(), secrets), std::vector<std::string>{});
    for (const auto& label : view_->statusLabels) {
        EXPECT_EQ(SecretsIn(label.text, secrets), std::vector<std::string>{}) << label.text.toStdString();
    }
    EXPECT_EQ(SecretsIn(view_->errorMessages.join(QLatin1Char('\n')), secrets), std::vector<std::string>{});
    // Settings file, registry store, desktop entry, game folder with env.json: the temporary folder holds
    // them all. The fake client's own report is not the launcher's.
    EXPECT_EQ(SecretsInFiles(temp_.Path(), secrets, {"fake-client-report.txt", "Game.exe"}),
              std::vector<std::string>{});
}

TEST_F(GameStartTest, InMicroClientModeTheLauncherHidesAndCountsItsClients)
{
    controller_->ServerInfo().EnabledMini = true;
    controller_->ServerInfo().MaxClient = 1;
    ChooseServer();
    const QString folder = GameFolder("mini", LAUNCHER_FAKE_GAME_CLIENT);
    microClients_.connected = 1; // the client plays: the launcher stays hidden
    controller_->StartGame();
    EXPECT_EQ(view_->closeRequests, 0);
    EXPECT_EQ(view_->hideRequests, 1);
    EXPECT_EQ(controller_->GameSession().RunningClientCount(), 1);
    ASSERT_TRUE(WaitForReport(folder, std::chrono::seconds(30)).has_value());
    // The fake client ends by itself, so the count must fall from 1 to 0 without any call from the
    // test. Only then does the limit of 1 leave room for the second start.
    EXPECT_TRUE(WaitFor([this] { return controller_->GameSession().RunningClientCount() == 0; }, 30000))
        << "the ended client is noticed";
    controller_->StartGame();
    EXPECT_EQ(view_->errorMessages, QStringList{}) << "an ended client no longer counts against MaxClient";
    EXPECT_EQ(controller_->GameSession().RunningClientCount(), 1);
}

// The session alone decides whether the hidden launcher stays, comes back or ends, from the channel's
// connections and the started clients that still run.
TEST_F(GameStartTest, InMicroClientModeOneOwnerDecidesWhenTheLauncherComesBackOrEnds)
{
    // One observation of the session. When startAnother is set, the extra start happens before the
    // clock moves to at, that is, at the time of the previous step.
    struct Step
    {
        std::uint32_t at;  // ms after the first start
        int connected;     // clients on the channel
        int alive;         // started clients still running (the newest ones die first)
        bool startAnother; // the player starts one more client (the window was raised)
    };
    enum class End
    {
        Stays,
        WindowBack,
        LauncherEnds,
    };
    // The minute is exclusive: 59999 ms without a client keeps the launcher hidden, 60000 ms ends
    // it. In the fresh minute case the second start falls at 50000, so 109999 is 59999 ms after it
    // and the launcher stays, although the first start's minute is long over.
    const struct
    {
        const char* what;
        std::vector<Step> steps;
        End expected;
    } cases[] = {
        {"a client plays", {{600000, 1, 1, false}}, End::Stays},
        {"no client within the minute", {{59999, 0, 1, false}}, End::Stays},
        {"no client after the minute", {{60000, 0, 1, false}}, End::LauncherEnds},
        {"the last client leaves after playing", {{1000, 1, 1, false}, {700000, 0, 0, false}}, End::LauncherEnds},
        {"a first client dies before connecting", {{1000, 0, 0, false}}, End::WindowBack},
        {"the window that came back stays past the minute",
         {{1000, 0, 0, false}, {70000, 0, 0, false}},
         End::WindowBack},
        {"a second start gets a fresh minute",
         {{50000, 1, 1, false}, {50000, 1, 2, true}, {70000, 0, 1, false}, {109999, 0, 1, false}},
         End::Stays},
        {"a second client keeps its channel while the first has left",
         {{1000, 1, 1, false}, {2000, 1, 2, true}, {3000, 0, 1, false}},
         End::Stays},
    };
    for (const auto& c : cases) {
        // Steps count from the first start, not from zero: with the clock at 5000, a step at 60000
        // sets it to 65000.
        std::uint32_t now = 5000;
        int alive = 0;
        tick_ = [&now] { return now; };
        // The real clients end at once; the probe says which are alive, by start order (newest die first).
        std::vector<std::int64_t> seen;
        clientRunning_ = [&seen, &alive](std::int64_t processId) {
            auto found = std::find(seen.begin(), seen.end(), processId);
            if (found == seen.end()) {
                // Inserting may move the vector's storage, so found has to take the returned
                // iterator before it is used for the position.
                found = seen.insert(seen.end(), processId);
            }
            // The position stands for the start order. With two clients started and alive at 1,
            // position 0 is running and position 1 has ended.
            return found - seen.begin() < alive;
        };
        Restart();
        RunStartupSequence();
        controller_->ServerInfo().EnabledMini = true;
        controller_->ServerInfo().MaxClient = 5;
        ChooseServer();
        // The distance from the array's start is the case number, giving folders "stay-0",
        // "stay-1" and so on. It works only while c is a reference into cases and not a copy.
        GameFolder("stay-" + std::to_string(&c - cases), LAUNCHER_FAKE_GAME_CLIENT);
        int starts = 0;
        const auto startClient = [&] {
            // Raised before StartGame, so a probe made during the start already finds the new
            // client running.
            alive = ++starts;
            controller_->StartGame();
        };
        startClient();
        ASSERT_EQ(view_->hideRequests, 1) << c.what;
        const std::uint32_t first = now;
        for (const Step& step : c.steps) {
            if (step.startAnother) {
                startClient();
            }
            now = first + step.at;
            microClients_.connected = step.connected;
            alive = step.alive;
            // Clock, connections and probe must all be set by now, because Look decides from the
            // three together. Calling it directly spares the test from waiting for real minutes.
            controller_->GameSession().Look();
        }
        // Ending outranks coming back: a launcher that raised its window and later asked to close
        // counts as ended.
        const End got = view_->closeRequests > 0  ? End::LauncherEnds
                        : view_->showRequests > 0 ? End::WindowBack
                                                  : End::Stays;
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(controller_->GameSession().RunningClientCount(), alive) << c.what;
        microClients_.connected = 0;
    }
    clientRunning_ = nullptr;
}

TEST_F(GameStartTest, AnUnwritableEnvJsonStopsTheStart)
{
    ChooseServer();
    const QString folder = GameFolder("locked", LAUNCHER_FAKE_GAME_CLIENT);
    // A directory under the file's name stops the write even for root, whom permission bits would
    // not hold back. The client must then not be started, as it would run without its settings.
    QDir().mkpath(folder + QStringLiteral("env.json/inside")); // a folder in its place
    controller_->StartGame();
    EXPECT_EQ(view_->statusLabels[0].color, kColorRed);
    EXPECT_FALSE(view_->statusLabels[0].text.isEmpty());
    EXPECT_EQ(view_->closeRequests, 0);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("fake-client-report.txt")));
}

TEST_F(GameStartTest, AWindowsClientWithoutWineFailsWithTheCodeAndSaysWineIsNeeded)
{
    const fs::path windowsClient = fs::path(LAUNCHER_WINDOWS_PEERS) / "fake-game-client.exe";
    if (!fs::exists(windowsClient)) {
        GTEST_SKIP() << "no mingw-w64";
    }
    ChooseServer();
    GameFolder("windows", windowsClient);
    const fs::path empty = temp_.Path() / "no-programs";
    fs::create_directories(empty);
    // PATH now names a single empty folder, so wine cannot be found even where it is installed,
    // and the start fails with ENOENT.
    ScopedEnvironment path("PATH", empty.c_str());
    LogCapture log;
    controller_->StartGame();
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("游戏启动失败.Error:%1").arg(ENOENT));
    EXPECT_TRUE(log.HasContaining("需要安装 Wine"));
    EXPECT_EQ(view_->closeRequests, 0);
}

TEST_F(GameStartTest, TheWindowsClientRunsUnderWine)
{
    const fs::path windowsClient = fs::path(LAUNCHER_WINDOWS_PEERS) / "fake-game-client.exe";
    if (!fs::exists(windowsClient) || RunProgram("wine", {"--version"}).exitCode != 0) {
        GTEST_SKIP() << "no mingw-w64 or no wine";
    }
    // Its own prefix, and no Mono or Gecko installation asked for.
    const fs::path prefix = temp_.Path() / "wine-prefix";
    ScopedEnvironment winePrefix("WINEPREFIX", prefix.c_str());
    ScopedEnvironment overrides("WINEDLLOVERRIDES", "mscoree,mshtml=");
    ScopedEnvironment debug("WINEDEBUG", "-all");
    ChooseServer();
    const QString folder = GameFolder("Wine Game", windowsClient);
    controller_->StartGame();
    EXPECT_EQ(view_->closeRequests, 1);
    const auto report = WaitForReport(folder, std::chrono::seconds(170));
    // Comes before the ASSERT on purpose: a failed ASSERT returns from the test and would leave
    // the Wine server of this prefix running.
    RunProgram("wineserver", {"-k"}, {.environment = {{"WINEPREFIX", prefix.string()}}});
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->folder,
              "Z:" + QString(folder).chopped(1).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdString());
    EXPECT_NE(report->command.find(report->argument), std::string::npos);
    ExpectHandedOver(*report);
}
