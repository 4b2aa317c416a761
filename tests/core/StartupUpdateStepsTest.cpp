/*
 * Runs the start-up update steps against a local nginx and checks the files, status text and
 * progress bars they leave behind. Tests fill the controller's server information with update
 * items, start a run for one class of item, and compare the game folder with what the server
 * offered. The runs return before the work is finished and report through a callback, so a test
 * has to keep waiting with WaitFor until that callback has come. The steps, the controller and the
 * view are shared by the whole fixture, so a second run in the same test continues from the state
 * of the first.
 */
#include "core/StartupUpdateSteps.h"

#include "common/NginxServer.h"
#include "common/RunProgram.h"
#include "core/ControllerFixture.h"
#include "net/NetTask.h"
#include "platform/AnsiCodePage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <fstream>
#include <optional>

using namespace std::chrono_literals;

namespace {

class StartupUpdateStepsTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lines below already use view_ and controller_.
        ControllerTest::SetUp();
        Start();
        view_->currentBars.resize(2);
        view_->allBars.resize(1);
        // The game folder is passed as a callback and so is worked out when it is asked for, while
        // the launcher's folder is a finished string that needs its closing slash here.
        steps_ = std::make_unique<TStartupUpdateSteps>(
            TUpdateStepsContext{viewLink_, controller_->StatusLine(), controller_->ServerInfo(), record_,
                                [this] { return Base(); }, QString::fromStdString(launcher_.Path().string()) + u'/'});
        viewLink_.Set(view_.get());
        steps_->Limits.transferTimeout = 5s;
    }

    // Runs one class to its end, as start-up does.
    void RunAndWait(void (TStartupUpdateSteps::*run)(std::function<void()>))
    {
        bool done = false;
        (steps_.get()->*run)([&done] { done = true; });
        // The callback writes to a local variable, so this wait must see the end of the run before
        // the method returns.
        EXPECT_TRUE(WaitFor([&done] { return done; }, 30000));
    }

    // Without an argument this gives the game folder with a closing slash, the form the steps
    // receive; with one it gives the path of an installed file.
    QString Base(const QString& relative = {}) const
    {
        return QString::fromStdString(game_.Path().string()) + u'/' + relative;
    }

    // Path affects only where the file is installed, not the address: a.dat with Path "Data" is
    // fetched from /files/a.dat and lands in Data/a.dat. The returned reference is to the item in
    // the list, so a test can still disable it or change its Url before the run.
    TUpdateItem& AddEntry(const QString& fileName, TutDownType type, const QString& path = {})
    {
        TUpdateItem& item = *controller_->ServerInfo().UpdateItems.Add();
        item.FileName = fileName;
        item.DownType = type;
        item.Url = nginx_.Url(QStringLiteral("/files/") + fileName);
        item.Path = path;
        return item;
    }

    QString Status() const { return view_->statusLabels.at(0).text; }

    NginxServer nginx_;
    testpaths::TempDir game_;
    // The launcher's own folder: a first start from a download folder leaves it as it was.
    testpaths::TempDir launcher_;
    TViewLink viewLink_;
    // Declared last and therefore destroyed first, while game_, which its folder callback reads,
    // still exists.
    std::unique_ptr<TStartupUpdateSteps> steps_;
};

TEST_F(StartupUpdateStepsTest, CriticalRunFollowsEveryEntryOnTheBarsAndEndsWithItsStatus)
{
    nginx_.WriteFile("files/a.dat", QByteArray(50000, 'a'));
    nginx_.WriteFile("files/b.dat", "bbb");
    AddEntry(QStringLiteral("a.dat"), TutDownType::dtSystem, QStringLiteral("Data"));
    AddEntry(QStringLiteral("off.dat"), TutDownType::dtSystem).SetEnable(false);
    AddEntry(QStringLiteral("b.dat"), TutDownType::dtBackground);

    RunAndWait(&TStartupUpdateSteps::RunCriticalUpdate);
    EXPECT_EQ(QFile(Base(QStringLiteral("Data/a.dat"))).size(), 50000);
    EXPECT_FALSE(QFile::exists(Base(QStringLiteral("off.dat"))));
    // This entry is enabled and its file is on the server, so its absence shows that the critical
    // run picks items by type.
    EXPECT_FALSE(QFile::exists(Base(QStringLiteral("b.dat"))));
    EXPECT_TRUE(QDir(QString::fromStdString(launcher_.Path().string())).isEmpty())
        << "update items land in the game folder, not beside the launcher";
    EXPECT_EQ(Status(), QStringLiteral("关键更新已完成,可以进入游戏了"));
    EXPECT_EQ(view_->statusLabels.at(0).color, kColorGreen);
    // The disabled entry counts into the overall bar but never runs: the bar stops short.
    EXPECT_EQ(view_->allBars.at(0).max, 2);
    EXPECT_EQ(view_->allBars.at(0).position, 1);
    // The current bars count bytes of the file, the overall bar counts entries.
    for (const auto& bar : view_->currentBars) {
        EXPECT_EQ(bar.max, 50000);
        EXPECT_EQ(bar.position, 50000);
    }

    RunAndWait(&TStartupUpdateSteps::RunBackgroundUpdate);
    EXPECT_EQ(QFile(Base(QStringLiteral("b.dat"))).size(), 3);
    EXPECT_EQ(Status(), QStringLiteral("所有后台文件更新完成..."));
    // The overall bar starts afresh for this run: b.dat is the only background entry, so 1 of 1.
    EXPECT_EQ(view_->allBars.at(0).max, 1);
    EXPECT_EQ(view_->allBars.at(0).position, 1);
}

// The update list tool's own output pasted into the mod information, as the guide tells operators to:
// UTF-8, with Chinese folder and file names that must land under those very names. The same document
// saved in the ANSI code page (an editor on Chinese Windows) reads the same.
TEST_F(StartupUpdateStepsTest, ItemsListedByTheUpdateListToolInstallUnderTheirChineseNames)
{
    testpaths::TempDir publish;
    const std::filesystem::path folder = publish.Path() / u8"地图资源";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / u8"新地图.map", std::ios::binary) << "map";
    const ProgramRun list = RunProgram(LAUNCHER_UPDATELIST_TOOL, {"--folder", publish.Path().string(), "--base-url",
                                                                  nginx_.Url(QStringLiteral("/files")).toStdString()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The tool reads its own folder and nginx serves another, so the file is written a second time
    // under the same relative path.
    nginx_.WriteFile("files/地图资源/新地图.map", "map");
    const std::string document = R"({"resURL":"","resVer":"?v=1","refer":"","urlsuffix":0,"currVersion":1,
        "reviewVersion":0,"modData":[{"id":"1","name":"测试","logo":"","srvlist":"","operid":"9","winURL":"",
        "noticeURL":"","homeURL":"","helpURL":""}],"launcher":{"UpdateItems":)" +
                                 list.out + "}}";

    const struct
    {
        const char* encoding;
        std::string bytes;
    } cases[] = {{"UTF-8", document}, {"ANSI code page", platform::Utf8ToAnsi(document)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        // An emptied folder keeps the second case from passing on the file that the first one
        // installed.
        QDir(Base()).removeRecursively();
        QDir().mkpath(Base());
        TServerInfo& info = controller_->ServerInfo();
        info.Clear();
        ASSERT_TRUE(info.LoadModInfoBytes(QByteArray::fromStdString(c.bytes)).Loaded());
        ASSERT_EQ(info.UpdateItems.Count(), 1);
        EXPECT_EQ(info.UpdateItems.Items(0)->Path, QStringLiteral("地图资源"));

        RunAndWait(&TStartupUpdateSteps::RunCriticalUpdate);
        QFile installed(Base(QStringLiteral("地图资源/新地图.map")));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << QDir(Base()).entryList().join(u' ').toStdString();
        EXPECT_EQ(installed.readAll(), QByteArray("map"));
    }
}

// An on-demand entry belongs to neither run. Both must still call back, yet leave the status empty
// and send no request to the server.
TEST_F(StartupUpdateStepsTest, ARunWithoutEntriesOfItsClassSaysNothing)
{
    AddEntry(QStringLiteral("later.dat"), TutDownType::dtDownIfNeed);
    RunAndWait(&TStartupUpdateSteps::RunCriticalUpdate);
    RunAndWait(&TStartupUpdateSteps::RunBackgroundUpdate);
    EXPECT_TRUE(Status().isEmpty());
    EXPECT_EQ(nginx_.AccessLog(), "");
}

TEST_F(StartupUpdateStepsTest, OnDemandEntriesAreRegisteredByNameIgnoringCase)
{
    AddEntry(QStringLiteral("Map01.dat"), TutDownType::dtDownIfNeed, QStringLiteral("Map"));
    AddEntry(QStringLiteral("MAP01.DAT"), TutDownType::dtDownIfNeed, QStringLiteral("Other"));
    AddEntry(QStringLiteral("off.dat"), TutDownType::dtDownIfNeed).SetEnable(false);
    AddEntry(QStringLiteral("now.dat"), TutDownType::dtSystem);
    steps_->RegisterOnDemandFiles();
    EXPECT_EQ(steps_->OnDemandFiles().Count(), 1);
    const TFileItem* found = steps_->OnDemandFiles().FindFile(QStringLiteral("map01.DAT"));
    ASSERT_NE(found, nullptr);
    // Two entries whose names differ only in case become one file, with the spelling of the later
    // entry and the path of the earlier one.
    EXPECT_EQ(found->FileName, QStringLiteral("MAP01.DAT"));
    EXPECT_EQ(found->Path, QStringLiteral("Map"));
    EXPECT_EQ(steps_->OnDemandFiles().FindFile(QStringLiteral("off.dat")), nullptr);
}

TEST_F(StartupUpdateStepsTest, FilesArriveOnAWorkerWhileTheWindowsThreadIsFreeAndASecondRunIsRefused)
{
    // 300 KB at 256 KiB/s: the transfer takes about a second.
    nginx_.WriteFile("files/slow.dat", QByteArray(300000, 's'));
    TUpdateItem& item = AddEntry(QStringLiteral("slow.dat"), TutDownType::dtBackground);
    item.Url = nginx_.Url(QStringLiteral("/slow/files/slow.dat"));
    AddEntry(QStringLiteral("second.dat"), TutDownType::dtSystem);

    // The window's thread would abort on any wait for a transfer.
    MarkWindowThread();
    // The deleter clears the mark on every way out, including an early return from a failed
    // ASSERT. The pointer to this is there only because unique_ptr skips its deleter for null.
    const std::unique_ptr<void, void (*)(void*)> unmark(this, [](void*) { MarkWindowThread(false); });
    bool backgroundDone = false;
    steps_->RunBackgroundUpdate([&backgroundDone] { backgroundDone = true; });
    EXPECT_TRUE(steps_->Running()) << "the run returns at once and goes on meanwhile";
    bool secondDone = false;
    steps_->RunCriticalUpdate([&secondDone] { secondDone = true; });
    EXPECT_TRUE(WaitFor([&secondDone] { return secondDone; }, 1000)) << "a refused run still ends";
    EXPECT_FALSE(backgroundDone);
    ASSERT_TRUE(WaitFor([&backgroundDone] { return backgroundDone; }, 30000));
    EXPECT_FALSE(steps_->Running());
    EXPECT_EQ(QFile(Base(QStringLiteral("slow.dat"))).size(), 300000);
    // The refused run called back without fetching its entry, and the entry was not queued behind
    // the first run either.
    EXPECT_FALSE(QFile::exists(Base(QStringLiteral("second.dat"))));
    EXPECT_EQ(Status(), QStringLiteral("所有后台文件更新完成..."));
}

TEST_F(StartupUpdateStepsTest, CancelStopsATransferUnderWayAndItsEndNeverComes)
{
    // At 256 KiB/s these 3,000,000 bytes need about 11 seconds, so Cancel comes in the middle of
    // the transfer.
    nginx_.WriteFile("files/slow.dat", QByteArray(3000000, 's'));
    TUpdateItem& item = AddEntry(QStringLiteral("slow.dat"), TutDownType::dtSystem);
    item.Url = nginx_.Url(QStringLiteral("/slow/files/slow.dat"));
    bool done = false;
    steps_->RunCriticalUpdate([&done] { done = true; });
    // A bar that has moved proves that bytes are arriving; cancelling earlier might only test a
    // run that had not begun its transfer.
    ASSERT_TRUE(WaitFor([this] { return view_->currentBars.at(0).position > 0; }, 10000));
    steps_->Cancel();
    EXPECT_TRUE(WaitFor([this] { return !steps_->Running(); }, 3000)) << "the worker stops within moments";
    // The condition is never true, so this just lets events run a little longer, giving a late
    // callback the chance to show itself.
    WaitFor([] { return false; }, 200);
    EXPECT_FALSE(done);
    EXPECT_FALSE(QFile::exists(Base(QStringLiteral("slow.dat"))));
}

TEST_F(StartupUpdateStepsTest, WithoutALauncherUpdateNothingIsScheduled)
{
    // The optional keeps "no answer yet" apart from the answer false.
    std::optional<bool> scheduled;
    steps_->CheckLauncherUpdate([&scheduled](bool result) { scheduled = result; });
    ASSERT_TRUE(WaitFor([&scheduled] { return scheduled.has_value(); }));
    EXPECT_FALSE(*scheduled);
}

TEST_F(StartupUpdateStepsTest, TheLauncherDownloadMovesTheBarsAndARefusedLauncherStaysRed)
{
    // A launcher swapped for another behind the published digest.
    nginx_.WriteFile("launcher/new", QByteArray(300000, 'x'));
    TServerInfo& info = controller_->ServerInfo();
    info.LoginVerURL = nginx_.Url(QStringLiteral("/launcher/new"));
    info.LoginVerFile = QStringLiteral("launcher");
    // The digest is taken from a different text than the served bytes, so the download succeeds
    // and the check afterwards fails. That is why the bars below are full although the launcher is
    // refused.
    info.LoginVerMD5 =
        QString::fromLatin1(QCryptographicHash::hash("the published launcher", QCryptographicHash::Md5).toHex());

    std::optional<bool> scheduled;
    steps_->CheckLauncherUpdate([&scheduled](bool result) { scheduled = result; });
    ASSERT_TRUE(WaitFor([&scheduled] { return scheduled.has_value(); }, 30000));
    EXPECT_FALSE(*scheduled);
    EXPECT_EQ(Status(), QStringLiteral("登陆器校验失败，未更新"));
    EXPECT_EQ(view_->statusLabels.at(0).color, kColorRed);
    for (const auto& bar : view_->currentBars) {
        EXPECT_EQ(bar.max, 300000);
        EXPECT_EQ(bar.position, 300000);
    }
    EXPECT_FALSE(QFile::exists(Base(QStringLiteral("launcher"))));
    // The running program, here the test itself, is still in its place after the refusal.
    EXPECT_TRUE(QFile::exists(QCoreApplication::applicationFilePath()));
}

} // namespace
