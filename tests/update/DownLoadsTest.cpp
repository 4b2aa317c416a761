#include "update/DownLoads.h"

#include "common/EventWait.h"
#include "common/FolderContents.h"
#include "common/LogCapture.h"
#include "common/NginxServer.h"
#include "common/QtFileBytes.h"
#include "common/RandomBytes.h"
#include "common/ResidentMemory.h"
#include "common/TestPaths.h"
#include "net/FileDownload.h"
#include "peers/HostileHttpAnswer.h"
#include "peers/ScriptedHttpPeer.h"
#include "update/TestZip.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const QString kResVer = QStringLiteral("?ver=7");

QByteArray ZipBytes(const fs::path& scratch, const std::vector<TestZipEntry>& entries, bool store = false)
{
    WriteTestZip(scratch, entries, store);
    return ReadAll(QString::fromStdString(scratch.string()));
}

} // namespace

class DownLoadsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        game_ = QString::fromStdString((temp_.Path() / "game").string()) + u'/';
        QDir().mkpath(game_);
        mainZip_ = ZipBytes(temp_.Path() / "main.zip", {{.name = "Game.exe", .bytes = "game program"},
                                                        {.name = "data/a.txt", .bytes = "main a"},
                                                        {.name = "data/b.txt", .bytes = "main b"}});
        patchZip_ = ZipBytes(temp_.Path() / "patch.zip", {{.name = "data/a.txt", .bytes = "patched a"}});
        nginx_.WriteFile("mods/mod_tzmr.zip", mainZip_);
        nginx_.WriteFile("mods/mod_tzmr_patch.zip", patchZip_);
        nginx_.WriteFile("mods/mod_tzmr_version.txt", R"({"version":"1.2"})");
    }

    TUpgradeSettings Settings(const QString& winPath = QStringLiteral("/mods/"))
    {
        TUpgradeSettings settings;
        settings.gameFolder = game_;
        settings.winURL = nginx_.Url(winPath);
        settings.resVer = kResVer;
        settings.transferTimeout = 5s;
        settings.rewriteEnvJson = [this](const QString& path) { envRewrites << path; };
        return settings;
    }

    // Runs the worker to its end, as the window does.
    void Run(TUpgradeSettings settings) { Run(std::move(settings), session_); }
    static void Run(TUpgradeSettings settings, TUpgradeSession& session)
    {
        TDownLoads worker(session, std::move(settings));
        worker.start();
        ASSERT_TRUE(WaitFor([&worker] { return worker.isFinished(); }, 30s));
    }

    QString MainPackage() const { return game_ + QStringLiteral("mod_tzmr.zip"); }
    QString VersionCopy() const { return game_ + QStringLiteral("mod_tzmr_version.txt"); }

    testpaths::TempDir temp_;
    NginxServer nginx_;
    QString game_;
    QByteArray mainZip_;
    QByteArray patchZip_;
    TUpgradeSession session_;
    QStringList envRewrites;
};

TEST_F(DownLoadsTest, AFreshGameFolderGetsTheMainPackageAndThePatch)
{
    WriteAll(game_ + QStringLiteral("env.json"), "old env");
    LogCapture log;
    Run(Settings());

    EXPECT_EQ(session_.UpgradeStage, UpgradeStages::kDone);
    ASSERT_EQ(session_.FileCount(), 2);
    EXPECT_TRUE(session_.File(0)->FDone);
    EXPECT_TRUE(session_.File(1)->FDone);
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("Game.exe")), "game program");
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/a.txt")), "patched a");
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/b.txt")), "main b");
    EXPECT_EQ(ReadAll(MainPackage()), mainZip_);
    EXPECT_EQ(ReadAll(VersionCopy()), R"({"version":"1.2"})");
    EXPECT_EQ(envRewrites, QStringList{game_ + QStringLiteral("env.json")});
    EXPECT_EQ(session_.StatusText(), QStringLiteral("更新完成..."));
    EXPECT_TRUE(log.HasInOrder({
        " GetUpgrade down main package ",
        " GetUpgrade " + nginx_.Url(QStringLiteral("/mods/mod_tzmr_version.txt")).toStdString(),
        " CheckVersionNeedUpate   1.2",
        " GetUpgrade down small package ",
        "下载文件 FURL " + nginx_.Url(QStringLiteral("/mods/mod_tzmr.zip?ver=7")).toStdString(),
        "DownLoad 删除 " + game_.toStdString() + "Game.exe   文件不存在",
        "解压文件 FFullName " + MainPackage().toStdString(),
        "下载文件 FURL " + nginx_.Url(QStringLiteral("/mods/mod_tzmr_patch.zip?ver=7")).toStdString(),
        "DownLoad 删除 " + game_.toStdString() + "Game.exe",
    }));
}

TEST_F(DownLoadsTest, TheVersionFileDecidesAndRepairFetchesTheMainPackageAgain)
{
    WriteAll(game_ + QStringLiteral("Game.exe"), "game program");
    WriteAll(VersionCopy(), R"({"version":"1.2"})");

    Run(Settings());
    EXPECT_EQ(session_.UpgradeStage, UpgradeStages::kDone);
    EXPECT_EQ(session_.FileCount(), 0);
    EXPECT_EQ(nginx_.AccessLog().find(".zip"), std::string::npos) << nginx_.AccessLog();
    EXPECT_TRUE(envRewrites.isEmpty()) << "no env.json to rewrite";

    TUpgradeSession repairSession;
    TUpgradeSettings repair = Settings();
    repair.forceFull = true;
    WriteAll(MainPackage(), "a stale package from an earlier run");
    Run(std::move(repair), repairSession);
    ASSERT_EQ(repairSession.FileCount(), 1);
    EXPECT_EQ(repairSession.File(0)->FFileName, QStringLiteral("mod_tzmr.zip"));
    EXPECT_TRUE(repairSession.File(0)->FDone);
    EXPECT_EQ(ReadAll(MainPackage()), mainZip_);
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/a.txt")), "main a");
}

TEST_F(DownLoadsTest, AFullPackageWhoseUnpackNeverEndedIsFetchedAgainThoughGameExeIsThere)
{
    // A first install killed in the middle of the full package: Game.exe came first, data/b.txt never came;
    // the patch of version 1.2 is in place.
    WriteAll(game_ + QStringLiteral("Game.exe"), "game program");
    WriteAll(VersionCopy(), R"({"version":"1.2"})");
    WriteAll(MainPackage() + QStringLiteral(".unpacking"), {});

    Run(Settings());
    ASSERT_EQ(session_.FileCount(), 1);
    EXPECT_EQ(session_.File(0)->FFileName, QStringLiteral("mod_tzmr.zip"));
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/b.txt")), "main b");
    EXPECT_FALSE(QFile::exists(MainPackage() + QStringLiteral(".unpacking")));

    // Once in place, it is not fetched again.
    TUpgradeSession again;
    Run(Settings(), again);
    EXPECT_EQ(again.FileCount(), 0);
}

TEST_F(DownLoadsTest, APartialPackageIsContinuedRestartedOrTakenAsComplete)
{
    struct Case
    {
        const char* what;
        const char* winPath;
        QByteArray partial;
        std::string logged;
    };
    const qint64 half = mainZip_.size() / 2;
    const Case cases[] = {
        {"206: the rest is appended", "/mods/", mainZip_.left(half), "GET /mods/mod_tzmr.zip?ver=7 206"},
        {"200: the server ignores the range", "/norange/mods/", QByteArray(100, 'j'),
         "GET /norange/mods/mod_tzmr.zip?ver=7 200"},
        {"416: the whole package is there", "/mods/", mainZip_, "GET /mods/mod_tzmr.zip?ver=7 416"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(game_).removeRecursively();
        WriteAll(PartialFilePath(MainPackage()), c.partial);
        WriteAll(VersionCopy(), R"({"version":"1.2"})");
        TUpgradeSession session;
        Run(Settings(QString::fromLatin1(c.winPath)), session);

        ASSERT_EQ(session.FileCount(), 1);
        EXPECT_TRUE(session.File(0)->FDone);
        EXPECT_EQ(ReadAll(game_ + QStringLiteral("Game.exe")), "game program");
        EXPECT_FALSE(QFile::exists(PartialFilePath(MainPackage())));
        const std::string log = nginx_.AccessLog();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("range=\"bytes=" + std::to_string(c.partial.size()) + "-\""), std::string::npos) << log;
    }
}

TEST_F(DownLoadsTest, AFailedPatchKeepsTheOldVersionCopySoItIsFetchedAgain)
{
    WriteAll(game_ + QStringLiteral("Game.exe"), "game program");
    WriteAll(VersionCopy(), R"({"version":"1.1"})");
    nginx_.RemoveFile("mods/mod_tzmr_patch.zip");

    Run(Settings());

    EXPECT_EQ(session_.UpgradeStage, UpgradeStages::kDone);
    ASSERT_EQ(session_.FileCount(), 1);
    EXPECT_FALSE(session_.File(0)->FDone);
    EXPECT_EQ(session_.File(0)->FAttempts, 2);
    EXPECT_EQ(ReadAll(VersionCopy()), R"({"version":"1.1"})");
}

TEST_F(DownLoadsTest, AHostilePackageWritesNothingOutsideTheGameFolder)
{
    WriteAll(game_ + QStringLiteral("Game.exe"), "game program");
    nginx_.WriteFile("mods/mod_tzmr_patch.zip",
                     ZipBytes(temp_.Path() / "evil.zip", {{.name = "../evil.txt", .bytes = "evil"}}));

    Run(Settings());

    ASSERT_EQ(session_.FileCount(), 1);
    EXPECT_FALSE(session_.File(0)->FDone);
    EXPECT_FALSE(fs::exists(temp_.Path() / "evil.txt"));
    EXPECT_FALSE(QFile::exists(VersionCopy()));
}

TEST_F(DownLoadsTest, StopDuringADownloadEndsTheWorkerWithoutUnpackingAndKeepsThePartialFile)
{
    // Stored random bytes: the package is as large as its data, and /slow/ sends 256 KiB a second.
    const std::vector<std::uint8_t> random = RandomBytes(4 * 1024 * 1024);
    nginx_.WriteFile("mods/mod_tzmr.zip", ZipBytes(temp_.Path() / "big.zip",
                                                   {{.name = "Game.exe",
                                                     .bytes = QByteArray(reinterpret_cast<const char*>(random.data()),
                                                                         static_cast<qsizetype>(random.size()))}},
                                                   /*store=*/true));
    TDownLoads worker(session_, Settings(QStringLiteral("/slow/mods/")));
    worker.start();
    ASSERT_TRUE(WaitFor(
        [this] {
            const TDownLoadFile* file = session_.File(0);
            return file != nullptr && file->FPosition > 0;
        },
        30s));
    session_.Stop();
    ASSERT_TRUE(WaitFor([&worker] { return worker.isFinished(); }, 3s));

    EXPECT_EQ(session_.UpgradeStage, UpgradeStages::kDone);
    EXPECT_FALSE(session_.File(0)->FDone);
    EXPECT_FALSE(QFile::exists(game_ + QStringLiteral("Game.exe")));
    EXPECT_FALSE(QFile::exists(MainPackage()));
    const qint64 partial = QFileInfo(PartialFilePath(MainPackage())).size();
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, 4 * 1024 * 1024);
}

TEST_F(DownLoadsTest, HostileServersEndThePackageLeaveTheGameFolderAloneAndARerunWorks)
{
    WriteAll(game_ + QStringLiteral("data/a.txt"), "old a");
    WriteAll(game_ + QStringLiteral("env.json"), "old env");
    WriteAll(VersionCopy(), R"({"version":"1.1"})");
    const std::map<std::string, std::string> gameBefore = FolderContents(temp_.Path() / "game");
    const std::map<std::string, std::string> outsideBefore = FolderContents(temp_.Path());
    TScriptedHttpPeer hostile(HostileHttpAnswer());
    const struct
    {
        const char* path;
        const char* error;
    } cases[] = {
        {"/endless/", "the answer is larger than 4194304 bytes"},
        {"/huge/", "the answer is larger than 4194304 bytes"},
        {"/slow/", "no data for 700 ms"},
        {"/loop/", "more than 5 redirects"},
        {"/to-file/", "a redirect to an address that is not http or https is refused"},
        {"/to-ftp/", "a redirect to an address that is not http or https is refused"},
    };
    const long before = ResidentKiB();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TUpgradeSettings settings = Settings();
        // The version file and the packages lie behind the same address: both meet the hostile server.
        settings.winURL = hostile.Url(QString::fromLatin1(c.path));
        settings.transferTimeout = 700ms; // the one-byte-a-second body stalls past it
        settings.maxPackageBytes = 4 * 1024 * 1024;
        TUpgradeSession session;
        LogCapture log;
        Run(std::move(settings), session);

        EXPECT_EQ(session.UpgradeStage, UpgradeStages::kDone);
        EXPECT_EQ(session.StatusText(), QStringLiteral("更新完成..."));
        // No version file: no patch decision; the main package, for want of Game.exe, fails both passes.
        ASSERT_EQ(session.FileCount(), 1);
        EXPECT_FALSE(session.File(0)->FDone);
        EXPECT_EQ(session.File(0)->FAttempts, 2);
        const std::string url = hostile.Url(QString::fromLatin1(c.path) + QStringLiteral("mod_tzmr.zip")).toStdString();
        EXPECT_TRUE(log.HasContaining("下载失败 " + url + kResVer.toStdString() + ": " + c.error));
        EXPECT_EQ(FolderContents(temp_.Path() / "game"), gameBefore);
        EXPECT_EQ(FolderContents(temp_.Path()), outsideBefore);
    }
    const long growthKiB = ResidentKiB() - before;
    EXPECT_LT(growthKiB, 128 * 1024 + kAllocatorHoldKiB);
    std::cerr << "hostile package servers: resident memory grew by " << growthKiB << " KiB\n";

    // The operator's own server again: the main package and the patch the version file announces.
    TUpgradeSession session;
    Run(Settings(), session);
    ASSERT_EQ(session.FileCount(), 2);
    EXPECT_TRUE(session.File(0)->FDone);
    EXPECT_TRUE(session.File(1)->FDone);
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("Game.exe")), "game program");
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/a.txt")), "patched a");
    EXPECT_EQ(ReadAll(VersionCopy()), R"({"version":"1.2"})");
}
