#include "update/DownLoads.h"

#include "common/EventWait.h"
#include "common/FolderContents.h"
#include "common/LogCapture.h"
#include "common/NginxServer.h"
#include "common/OpenSslTool.h"
#include "common/QtFileBytes.h"
#include "common/RandomBytes.h"
#include "common/ResidentMemory.h"
#include "common/TestPaths.h"
#include "net/FileDownload.h"
#include "net/SignedDocumentCall.h"
#include "peers/HostileHttpAnswer.h"
#include "peers/ScriptedHttpPeer.h"
#include "update/TestZip.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Goes behind the package names as a query. The web server still finds the file by its path, and
// the access log shows the query.
const QString kResVer = QStringLiteral("?ver=7");

// Goes through a file, because the ZIP writer needs one. The scratch file stays in the folder, so
// a test that compares folder contents must call this before it takes its first snapshot.
QByteArray ZipBytes(const fs::path& scratch, const std::vector<TestZipEntry>& entries, bool store = false)
{
    WriteTestZip(scratch, entries, store);
    return ReadAll(QString::fromStdString(scratch.string()));
}

// A named pipe where an unpack writes a file: opening it waits for a reader, so the test holds the unpack
// there as long as it likes.
class UnpackPipe
{
public:
    explicit UnpackPipe(const QString& path) : path_(QFile::encodeName(path))
    {
        // mkfifo does not create parent folders, and the pipe has to stand there before the worker
        // reaches that file.
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_EQ(::mkfifo(path_.constData(), 0600), 0) << std::strerror(errno);
    }
    ~UnpackPipe()
    {
        // A pipe that was not opened for reading has no descriptor to close. The pipe itself stays
        // on disk.
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would hold the same descriptor and close it a second time.
    UnpackPipe(const UnpackPipe&) = delete;
    UnpackPipe& operator=(const UnpackPipe&) = delete;

    bool OpenForReading()
    {
        // O_NONBLOCK lets this open return at once even when there is no writer yet. As soon as
        // the reader exists, an unpack waiting in its own open goes on.
        fd_ = ::open(path_.constData(), O_RDONLY | O_NONBLOCK);
        return fd_ >= 0;
    }
    // Takes what is there; the bytes taken so far.
    qint64 Read()
    {
        char block[64 * 1024];
        ssize_t count = 0;
        // Ends at 0, when no writer has the pipe open, and at -1, when a writer has sent nothing
        // new. Neither means that the unpack is over, so callers repeat the call until the worker
        // has finished.
        while ((count = ::read(fd_, block, sizeof block)) > 0) {
            total_ += count;
        }
        return total_;
    }
    qint64 Total() const { return total_; }

private:
    QByteArray path_;
    // Stays -1 until the pipe has been opened for reading.
    int fd_ = -1;
    qint64 total_ = 0;
};

} // namespace

class DownLoadsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Ends in a slash, so the tests append file names directly.
        game_ = QString::fromStdString((temp_.Path() / "game").string()) + u'/';
        QDir().mkpath(game_);
        // Both packages hold data/a.txt with different texts, so its contents tell which one was
        // unpacked last. data/b.txt and Game.exe are in the main package alone and show whether
        // that one arrived.
        mainZip_ = ZipBytes(temp_.Path() / "main.zip", {{.name = "Game.exe", .bytes = "game program"},
                                                        {.name = "data/a.txt", .bytes = "main a"},
                                                        {.name = "data/b.txt", .bytes = "main b"}});
        patchZip_ = ZipBytes(temp_.Path() / "patch.zip", {{.name = "data/a.txt", .bytes = "patched a"}});
        nginx_.WriteFile("mods/mod_tzmr.zip", mainZip_);
        nginx_.WriteFile("mods/mod_tzmr_patch.zip", patchZip_);
        nginx_.WriteFile("mods/mod_tzmr_version.txt", R"({"version":"1.2"})");
    }

    // The path picks the folder on the server and with it the behaviour: /slow/ limits the rate
    // and /norange/ ignores range requests. Tests change single settings in the returned copy.
    TUpgradeSettings Settings(const QString& winPath = QStringLiteral("/mods/"))
    {
        TUpgradeSettings settings;
        settings.gameFolder = game_;
        settings.winURL = nginx_.Url(winPath);
        settings.resVer = kResVer;
        settings.transferTimeout = 5s;
        // Records the call instead of rewriting anything, so the tests can tell whether env.json
        // was handled and with which path.
        settings.rewriteEnvJson = [this](const QString& path) { envRewrites << path; };
        return settings;
    }

    // Runs the worker to its end, as the window does.
    void Run(TUpgradeSettings settings) { Run(std::move(settings), session_); }
    // Takes the session as a parameter for tests with several runs, since each run there should
    // start with an empty file list. The ASSERT leaves this function and not the test that called
    // it.
    static void Run(TUpgradeSettings settings, const std::shared_ptr<TUpgradeSession>& session)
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
    // Shared with the worker, because a worker stuck in an unpack can outlive its TDownLoads
    // object and still needs the session.
    std::shared_ptr<TUpgradeSession> session_ = std::make_shared<TUpgradeSession>();
    QStringList envRewrites;
};

TEST_F(DownLoadsTest, AFreshGameFolderGetsTheMainPackageAndThePatch)
{
    WriteAll(game_ + QStringLiteral("env.json"), "old env");
    LogCapture log;
    Run(Settings());

    EXPECT_EQ(session_->UpgradeStage, UpgradeStages::kDone);
    // The missing Game.exe asks for the main package, and the missing version copy asks for the
    // patch.
    ASSERT_EQ(session_->FileCount(), 2);
    EXPECT_TRUE(session_->File(0)->FDone);
    EXPECT_TRUE(session_->File(1)->FDone);
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("Game.exe")), "game program");
    // Proves the order: had the main package been unpacked after the patch, this would read "main
    // a".
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/a.txt")), "patched a");
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/b.txt")), "main b");
    EXPECT_EQ(ReadAll(MainPackage()), mainZip_);
    EXPECT_EQ(ReadAll(VersionCopy()), R"({"version":"1.2"})");
    EXPECT_EQ(envRewrites, QStringList{game_ + QStringLiteral("env.json")});
    EXPECT_EQ(session_->StatusText(), QStringLiteral("更新完成..."));
    // The decisions on both packages come before the first download, and the main package is
    // unpacked before the patch is fetched.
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

TEST_F(DownLoadsTest, TheVersionFileDecidesAndRepairBringsTheMainPackageThenTheCurrentPatch)
{
    WriteAll(game_ + QStringLiteral("Game.exe"), "game program");
    // The same version as on the server, so together with the existing Game.exe there is nothing
    // to fetch.
    WriteAll(VersionCopy(), R"({"version":"1.2"})");

    Run(Settings());
    EXPECT_EQ(session_->UpgradeStage, UpgradeStages::kDone);
    EXPECT_EQ(session_->FileCount(), 0);
    // An empty file list alone would not show that no package was requested, so the access log is
    // searched as well.
    EXPECT_EQ(nginx_.AccessLog().find(".zip"), std::string::npos) << nginx_.AccessLog();
    EXPECT_TRUE(envRewrites.isEmpty()) << "no env.json to rewrite";

    // The game folder holds the patched file; the kept version copy says it is current.
    WriteAll(game_ + QStringLiteral("data/a.txt"), "patched a");
    const auto repairSession = std::make_shared<TUpgradeSession>();
    TUpgradeSettings repair = Settings();
    repair.forceFull = true;
    // Stands under the final name of the package. The repair must fetch a new one and not unpack
    // this.
    WriteAll(MainPackage(), "a stale package from an earlier run");
    Run(std::move(repair), repairSession);
    ASSERT_EQ(repairSession->FileCount(), 2);
    EXPECT_EQ(repairSession->File(0)->FFileName, QStringLiteral("mod_tzmr.zip"));
    EXPECT_EQ(repairSession->File(1)->FFileName, QStringLiteral("mod_tzmr_patch.zip"));
    EXPECT_TRUE(repairSession->File(0)->FDone);
    EXPECT_TRUE(repairSession->File(1)->FDone);
    EXPECT_EQ(ReadAll(MainPackage()), mainZip_);
    // Not back at the main package's version.
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/a.txt")), "patched a");
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/b.txt")), "main b");
    EXPECT_EQ(ReadAll(VersionCopy()), R"({"version":"1.2"})");
    EXPECT_EQ(repairSession->StatusText(), QStringLiteral("更新完成..."));
}

TEST_F(DownLoadsTest, AFullPackageWithoutItsPatchLeavesNoVersionCopySoTheNextStartFetchesThePatch)
{
    // Game.exe is gone, the copy still names the version that the patch brought.
    WriteAll(VersionCopy(), R"({"version":"1.2"})");
    // Without a version file there is no decision on the patch, so the missing Game.exe brings the
    // main package alone.
    nginx_.RemoveFile("mods/mod_tzmr_version.txt");

    Run(Settings());
    ASSERT_EQ(session_->FileCount(), 1);
    EXPECT_TRUE(session_->File(0)->FDone);
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/a.txt")), "main a");
    // The main package has put data/a.txt back to "main a". A copy that still said 1.2 would match
    // the server at the next start, and the patch would be skipped for good.
    EXPECT_FALSE(QFile::exists(VersionCopy()));

    nginx_.WriteFile("mods/mod_tzmr_version.txt", R"({"version":"1.2"})");
    const auto next = std::make_shared<TUpgradeSession>();
    Run(Settings(), next);
    // Game.exe is there by now and the version copy is not, which leaves just the patch.
    ASSERT_EQ(next->FileCount(), 1);
    EXPECT_EQ(next->File(0)->FFileName, QStringLiteral("mod_tzmr_patch.zip"));
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/a.txt")), "patched a");
    EXPECT_EQ(ReadAll(VersionCopy()), R"({"version":"1.2"})");
}

TEST_F(DownLoadsTest, AnUnreadableVersionFileDecidesNothingAndLeavesTheCopyAlone)
{
    WriteAll(game_ + QStringLiteral("Game.exe"), "game program");
    // In turn no JSON at all, an object without the version key, an array in place of an object,
    // and an object that is not closed.
    const QByteArray bodies[] = {
        "<html><body>502 Bad Gateway</body></html>",
        R"({"ver":"1.2"})",
        R"(["1.2"])",
        R"({"version":"")",
    };
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        // Differs from the 1.2 that the server announced before, so a worker that took an
        // unreadable answer for a new version would fetch the patch and change this copy.
        WriteAll(VersionCopy(), R"({"version":"1.1"})");
        nginx_.WriteFile("mods/mod_tzmr_version.txt", body);
        const auto session = std::make_shared<TUpgradeSession>();
        LogCapture log;
        Run(Settings(), session);

        EXPECT_EQ(session->FileCount(), 0);
        EXPECT_EQ(ReadAll(VersionCopy()), R"({"version":"1.1"})");
        EXPECT_EQ(session->StatusText(), QStringLiteral("更新完成..."));
        EXPECT_TRUE(log.HasContaining(" GetUpgrade 版本文件无法解析 "));
    }
    // The log covers the four rounds together, so one search at the end is enough.
    EXPECT_EQ(nginx_.AccessLog().find("patch"), std::string::npos) << nginx_.AccessLog();
}

TEST_F(DownLoadsTest, AFailedUnpackDownloadsThePackageWholeOnceMore)
{
    // Half of an older patch left broken off: resumed into the new one, its file holds the first half of the
    // old bytes and the second half of the new ones, which match neither digest.
    WriteAll(game_ + QStringLiteral("Game.exe"), "game program");
    WriteAll(VersionCopy(), R"({"version":"1.1"})");
    const auto bytesOf = [](const std::vector<std::uint8_t>& random) {
        return QByteArray(reinterpret_cast<const char*>(random.data()), static_cast<qsizetype>(random.size()));
    };
    // Different seeds for the new and the old bytes, so that a mixture of the two halves fails the
    // checksum of the archive.
    const QByteArray newBytes = bytesOf(RandomBytes(4096, 1));
    const QByteArray newPatch =
        ZipBytes(temp_.Path() / "new.zip", {{.name = "data/a.txt", .bytes = newBytes}}, /*store=*/true);
    const QByteArray oldPatch =
        ZipBytes(temp_.Path() / "old.zip", {{.name = "data/a.txt", .bytes = bytesOf(RandomBytes(4096, 2))}},
                 /*store=*/true);
    // Stored entries of the same name and length make the archives equally long. The resumed file
    // then has the right size, and nothing but its contents can give it away.
    ASSERT_EQ(newPatch.size(), oldPatch.size());
    nginx_.WriteFile("mods/mod_tzmr_patch.zip", newPatch);
    const qsizetype cut = oldPatch.size() / 2;
    WriteAll(PartialFilePath(game_ + QStringLiteral("mod_tzmr_patch.zip")), oldPatch.left(cut));

    LogCapture log;
    Run(Settings());

    ASSERT_EQ(session_->FileCount(), 1);
    EXPECT_TRUE(session_->File(0)->FDone);
    // The first pass resumed, failed to unpack and removed the package. The second brought it
    // complete.
    EXPECT_EQ(session_->File(0)->FAttempts, 2);
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/a.txt")), newBytes);
    EXPECT_EQ(ReadAll(VersionCopy()), R"({"version":"1.2"})");
    EXPECT_EQ(session_->StatusText(), QStringLiteral("更新完成..."));
    EXPECT_TRUE(log.HasContaining("删除无法解压的文件 " + game_.toStdString() + "mod_tzmr_patch.zip"));
    // The first pass resumed the partial file, the second fetched the package from its start.
    const std::string access = nginx_.AccessLog();
    // The searches below start at this position, so the 200 must come after the 206 and cannot
    // stem from an earlier request.
    const std::size_t first = access.find("GET /mods/mod_tzmr_patch.zip?ver=7 206");
    ASSERT_NE(first, std::string::npos) << access;
    EXPECT_NE(access.find("range=\"bytes=" + std::to_string(cut) + "-\"", first), std::string::npos) << access;
    EXPECT_NE(access.find("GET /mods/mod_tzmr_patch.zip?ver=7 200", first), std::string::npos) << access;
}

TEST_F(DownLoadsTest, APackageThatCannotBePutInPlaceLeavesItsFailureOnTheStatusLine)
{
    // Listening on a free port and closing it again gives an address on which nothing answers, so
    // the connection is refused at once and no timeout has to pass.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refusedUrl = QStringLiteral("http://127.0.0.1:%1/mods/").arg(closed.serverPort());
    closed.close();
    const struct
    {
        const char* what;
        QByteArray patch; // empty: not published
        QString failure;
        // Counted in the log of the test's own web server. The refused case goes to another
        // address and therefore expects 0 despite its two attempts.
        int fetches;
    } cases[] = {
        {"404", {}, QStringLiteral("更新包下载失败：mod_tzmr_patch.zip"), 2},
        {"broken", "this is no ZIP file", QStringLiteral("解压缩失败：mod_tzmr_patch.zip"), 2},
        {"unsafe entry", ZipBytes(temp_.Path() / "evil.zip", {{.name = "../evil.txt", .bytes = "evil"}}),
         QStringLiteral("压缩包中有不安全的文件，已拒绝解压：../evil.txt"), 2},
        {"refused", {}, QStringLiteral("更新包下载失败：mod_tzmr.zip"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(game_).removeRecursively();
        const bool refused = std::string_view(c.what) == "refused";
        // Refused, the version file cannot come either: only a missing Game.exe asks for a package.
        if (!refused) {
            // With Game.exe in place the main package is not wanted, so the patch is the one file
            // that can fail.
            WriteAll(game_ + QStringLiteral("Game.exe"), "game program");
        }
        WriteAll(VersionCopy(), R"({"version":"1.1"})");
        // A folder for each case keeps the counts apart in the common access log: "unsafe entry"
        // gives "case-unsafe-entry/".
        std::string folder = std::string("case-") + c.what + "/";
        std::replace(folder.begin(), folder.end(), ' ', '-');
        nginx_.WriteFile(folder + "mod_tzmr_version.txt", R"({"version":"1.2"})");
        if (!c.patch.isEmpty()) {
            nginx_.WriteFile(folder + "mod_tzmr_patch.zip", c.patch);
        }
        // Covers the game folder and what lies around it. After the failure there may be no
        // package, partial file or unpacked file, and the version copy must still say 1.1, so the
        // next start tries again.
        const std::map<std::string, std::string> before = FolderContents(temp_.Path());
        TUpgradeSettings settings = Settings(QString::fromStdString("/" + folder));
        if (refused) {
            settings.winURL = refusedUrl;
        }
        const auto session = std::make_shared<TUpgradeSession>();
        Run(std::move(settings), session);

        EXPECT_EQ(session->UpgradeStage, UpgradeStages::kDone);
        ASSERT_EQ(session->FileCount(), 1);
        EXPECT_FALSE(session->File(0)->FDone);
        EXPECT_EQ(session->File(0)->FAttempts, 2);
        EXPECT_EQ(session->StatusText(), c.failure);
        // Kept apart from the status line: both must end on the failure and not on the text for a
        // finished update.
        EXPECT_EQ(session->FailureText(), c.failure);
        EXPECT_EQ(FolderContents(temp_.Path()), before);
        std::string access = nginx_.AccessLog();
        int fetches = 0;
        // Counts the requests for this case's patch. Moving on by one character after a match is
        // enough to find the next one.
        for (std::size_t at = 0; (at = access.find("GET /" + folder + "mod_tzmr_patch.zip", at)) != std::string::npos;
             ++at) {
            ++fetches;
        }
        EXPECT_EQ(fetches, c.fetches) << access;
    }
}

TEST_F(DownLoadsTest, AFullPackageWhoseUnpackNeverEndedIsFetchedAgainThoughGameExeIsThere)
{
    // A first install killed in the middle of the full package: Game.exe came first, data/b.txt never came;
    // the patch of version 1.2 is in place.
    WriteAll(game_ + QStringLiteral("Game.exe"), "game program");
    WriteAll(VersionCopy(), R"({"version":"1.2"})");
    // An empty file, so its presence alone is the mark of an unpack that did not end.
    WriteAll(MainPackage() + QStringLiteral(".unpacking"), {});

    Run(Settings());
    // The full package, and the patch again over it.
    ASSERT_EQ(session_->FileCount(), 2);
    EXPECT_EQ(session_->File(0)->FFileName, QStringLiteral("mod_tzmr.zip"));
    EXPECT_EQ(session_->File(1)->FFileName, QStringLiteral("mod_tzmr_patch.zip"));
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/b.txt")), "main b");
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/a.txt")), "patched a");
    EXPECT_FALSE(QFile::exists(MainPackage() + QStringLiteral(".unpacking")));

    // Once in place, it is not fetched again.
    const auto again = std::make_shared<TUpgradeSession>();
    Run(Settings(), again);
    EXPECT_EQ(again->FileCount(), 0);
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
    // Cut inside the package, so the first case really has a second half to append.
    const qint64 half = mainZip_.size() / 2;
    // The partial length becomes the start of the range. The 100 bytes of junk must be thrown away
    // when a 200 answer sends the package from its start. A partial file of full length asks for
    // bytes beyond the end, and the 416 answer then means complete.
    const Case cases[] = {
        {"206: the rest is appended", "/mods/", mainZip_.left(half), "GET /mods/mod_tzmr.zip?ver=7 206"},
        {"200: the server ignores the range", "/norange/mods/", QByteArray(100, 'j'),
         "GET /norange/mods/mod_tzmr.zip?ver=7 200"},
        {"416: the whole package is there", "/mods/", mainZip_, "GET /mods/mod_tzmr.zip?ver=7 416"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without Game.exe each case starts by wanting the main package, and no file of the
        // previous case can stand in for a result.
        QDir(game_).removeRecursively();
        WriteAll(PartialFilePath(MainPackage()), c.partial);
        WriteAll(VersionCopy(), R"({"version":"1.2"})");
        const auto session = std::make_shared<TUpgradeSession>();
        Run(Settings(QString::fromLatin1(c.winPath)), session);

        // The full package, then the patch.
        ASSERT_EQ(session->FileCount(), 2);
        EXPECT_TRUE(session->File(0)->FDone);
        EXPECT_EQ(ReadAll(game_ + QStringLiteral("Game.exe")), "game program");
        EXPECT_FALSE(QFile::exists(PartialFilePath(MainPackage())));
        const std::string log = nginx_.AccessLog();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // For the junk case this is "bytes=100-", which shows that the worker did ask to resume
        // and that the server chose to ignore it.
        EXPECT_NE(log.find("range=\"bytes=" + std::to_string(c.partial.size()) + "-\""), std::string::npos) << log;
    }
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
    // At 256 KiB a second the 4 MiB take about 16 seconds, so the stop below falls well inside the
    // download.
    TDownLoads worker(session_, Settings(QStringLiteral("/slow/mods/")));
    worker.start();
    ASSERT_TRUE(WaitFor(
        [this] {
            const TDownLoadFile* file = session_->File(0);
            // The list is empty until the worker has made its decisions, so the pointer is checked
            // before the position is read.
            return file != nullptr && file->FPosition > 0;
        },
        30s));
    session_->Stop();
    // Much shorter than the rest of the download would take, so a worker that finished the
    // transfer first would fail here.
    ASSERT_TRUE(WaitFor([&worker] { return worker.isFinished(); }, 3s));

    EXPECT_EQ(session_->UpgradeStage, UpgradeStages::kDone);
    EXPECT_FALSE(session_->File(0)->FDone);
    EXPECT_FALSE(QFile::exists(game_ + QStringLiteral("Game.exe")));
    EXPECT_FALSE(QFile::exists(MainPackage()));
    // More than nothing and less than the package: the partial file is kept for the next run to
    // continue.
    const qint64 partial = QFileInfo(PartialFilePath(MainPackage())).size();
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, 4 * 1024 * 1024);
}

TEST_F(DownLoadsTest, StopDuringAnUnpackEndsItBeforeTheNextFile)
{
    // data/a.txt is unpacked into a named pipe: the unpack waits there until the test reads it, so the stop
    // lands in the middle of the unpack.
    UnpackPipe pipe(game_ + QStringLiteral("data/a.txt.unpack"));
    TDownLoads worker(session_, Settings());
    worker.start();
    // Game.exe is the first entry of the main package. Once it stands under its final name, the
    // next file to be written is the one behind the pipe.
    ASSERT_TRUE(WaitFor([this] { return QFile::exists(game_ + QStringLiteral("Game.exe")); }, 30s));
    // The stop is set before a reader opens the pipe, so the unpack finds it as soon as its open
    // returns.
    session_->Stop();
    ASSERT_TRUE(pipe.OpenForReading());
    ASSERT_TRUE(WaitFor(
        [&] {
            // Keeps the pipe drained while waiting. An unpack that wrote in spite of the stop
            // would otherwise block on a full pipe, and the test would end in a timeout instead of
            // a byte count.
            pipe.Read();
            return worker.isFinished();
        },
        30s));

    // The patch that would have followed is not even fetched.
    ASSERT_EQ(session_->FileCount(), 2);
    EXPECT_FALSE(session_->File(0)->FDone);
    EXPECT_EQ(session_->File(0)->FAttempts, 1);
    EXPECT_EQ(session_->File(1)->FAttempts, 0);
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("Game.exe")), "game program");
    // No byte arrived, so the stop was noticed between opening the file and writing to it.
    EXPECT_EQ(pipe.Total(), 0);
    EXPECT_FALSE(QFile::exists(game_ + QStringLiteral("data/a.txt")));
    EXPECT_FALSE(QFile::exists(game_ + QStringLiteral("data/b.txt")));
    // Stopped, not failed; the mark has the next start fetch the full package again.
    EXPECT_EQ(session_->FailureText(), QString());
    EXPECT_TRUE(QFile::exists(MainPackage() + QStringLiteral(".unpacking")));
}

// Under the operator's key the main package takes its digest from the version file. A stop while that file is
// on its way leaves the package without one: that is a stop, not a package refused for a missing digest.
TEST_F(DownLoadsTest, UnderTheOperatorsKeyAStopDuringTheVersionFileRefusesNothing)
{
    TScriptedHttpPeer silent;
    TUpgradeSettings settings = Settings();
    settings.winURL = silent.Url(QStringLiteral("/mods/"));
    const openssltool::KeyPair key = openssltool::MakeEd25519Key(temp_.Path(), "operator");
    const std::vector<Ed25519PublicKey> keys{openssltool::PublicKeyOf(key)};
    settings.trust = MakeDocumentTrust(keys, false, testpaths::Utf8(temp_.Path()), "t");
    LogCapture log;
    TDownLoads worker(session_, std::move(settings));
    worker.start();
    // The version file and its signature are asked for.
    ASSERT_TRUE(WaitFor([&silent] { return silent.Requests().size() == 2; }, 30s));
    session_->Stop();
    ASSERT_TRUE(WaitFor([&worker] { return worker.isFinished(); }, 10s));

    EXPECT_EQ(session_->FailureText().toStdString(), "");
    EXPECT_FALSE(log.HasContaining("签名校验拒绝")) << "nothing was refused";
    EXPECT_EQ(silent.Requests().size(), 2u) << "no package is asked for";
    EXPECT_FALSE(QFile::exists(game_ + QStringLiteral("Game.exe")));
}

TEST_F(DownLoadsTest, ClosingDoesNotWaitForAStuckUnpackWhichEndsLaterOnItsOwn)
{
    // Game.exe is unpacked into a named pipe that nobody reads: the unpack hangs in opening it, as on a
    // stalled disk, where no cancel reaches it.
    UnpackPipe pipe(game_ + QStringLiteral("Game.exe.unpack"));
    // Held by pointer so that the test can destroy the worker in the middle and look at what
    // happens afterwards.
    auto worker = std::make_unique<TDownLoads>(session_, Settings());
    worker->start();
    ASSERT_TRUE(WaitFor(
        [this] {
            const TDownLoadFile* file = session_->File(0);
            return file != nullptr && file->FPhase == TDownLoadFile::kPhaseUnpack;
        },
        30s));
    // Time for the unpack to list the small archive and reach the pipe.
    WaitFor([] { return false; }, 500ms);

    LogCapture log;
    // The destructor asks the run to stop and waits for a limited time. The log line shows that it
    // gave up waiting and left the thread to itself.
    worker.reset();
    EXPECT_TRUE(log.HasContaining("更新停止后未在 2000 ms 内结束，留其自行结束"));
    // Readable although the worker object is gone, because the test holds its own share of the
    // session. The run has not reached its end yet.
    EXPECT_NE(session_->UpgradeStage, UpgradeStages::kDone);

    // The stuck unpack goes on once a reader comes, takes the stop and ends the run, on the session it
    // shares; then it lets go of the session.
    ASSERT_TRUE(pipe.OpenForReading());
    // One owner left means that the thread has dropped its share. It no longer writes to the
    // session, so the checks below see the final state.
    ASSERT_TRUE(WaitFor([this] { return session_.use_count() == 1; }, 30s));
    EXPECT_EQ(session_->UpgradeStage, UpgradeStages::kDone);
    EXPECT_FALSE(session_->File(0)->FDone);
    EXPECT_FALSE(QFile::exists(game_ + QStringLiteral("Game.exe")));
    EXPECT_EQ(pipe.Total(), 0);
}

TEST_F(DownLoadsTest, HostileServersEndThePackageLeaveTheGameFolderAloneAndARerunWorks)
{
    WriteAll(game_ + QStringLiteral("data/a.txt"), "old a");
    WriteAll(game_ + QStringLiteral("env.json"), "old env");
    WriteAll(VersionCopy(), R"({"version":"1.1"})");
    const std::map<std::string, std::string> gameBefore = FolderContents(temp_.Path() / "game");
    // Wider than the game folder, so that files written beside it are noticed too.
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
    // Taken once before the loop, so the growth measured at the end adds up over the six cases.
    const long before = ResidentKiB();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TUpgradeSettings settings = Settings();
        // The version file and the packages lie behind the same address: both meet the hostile server.
        settings.winURL = hostile.Url(QString::fromLatin1(c.path));
        settings.transferTimeout = 700ms; // the one-byte-a-second body stalls past it
        // This is the 4194304 that the first two error texts name. The limit must stop both an
        // endless body and one that is merely too large.
        settings.maxPackageBytes = 4 * 1024 * 1024;
        const auto session = std::make_shared<TUpgradeSession>();
        LogCapture log;
        Run(std::move(settings), session);

        EXPECT_EQ(session->UpgradeStage, UpgradeStages::kDone);
        EXPECT_EQ(session->StatusText(), QStringLiteral("更新包下载失败：mod_tzmr.zip"));
        // No version file: no patch decision; the main package, for want of Game.exe, fails both passes.
        ASSERT_EQ(session->FileCount(), 1);
        EXPECT_FALSE(session->File(0)->FDone);
        EXPECT_EQ(session->File(0)->FAttempts, 2);
        const std::string url = hostile.Url(QString::fromLatin1(c.path) + QStringLiteral("mod_tzmr.zip")).toStdString();
        // The package address carries the query in the log line, and the reason follows it.
        // Checking the reason shows that the intended limit ended the transfer and not some other
        // failure.
        EXPECT_TRUE(log.HasContaining("下载失败 " + url + kResVer.toStdString() + ": " + c.error));
        EXPECT_EQ(FolderContents(temp_.Path() / "game"), gameBefore);
        EXPECT_EQ(FolderContents(temp_.Path()), outsideBefore);
    }
    const long growthKiB = ResidentKiB() - before;
    // Bodies collected in memory without a bound would exceed this. The extra constant allows for
    // memory that the allocator keeps after it has been freed.
    EXPECT_LT(growthKiB, 128 * 1024 + kAllocatorHoldKiB);
    std::cerr << "hostile package servers: resident memory grew by " << growthKiB << " KiB\n";

    // The operator's own server again: the main package and the patch the version file announces.
    const auto session = std::make_shared<TUpgradeSession>();
    // Needs no repair of the folder first: Game.exe is still missing and the copy still says 1.1,
    // so both packages are fetched as on a normal start.
    Run(Settings(), session);
    ASSERT_EQ(session->FileCount(), 2);
    EXPECT_TRUE(session->File(0)->FDone);
    EXPECT_TRUE(session->File(1)->FDone);
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("Game.exe")), "game program");
    EXPECT_EQ(ReadAll(game_ + QStringLiteral("data/a.txt")), "patched a");
    EXPECT_EQ(ReadAll(VersionCopy()), R"({"version":"1.2"})");
}
