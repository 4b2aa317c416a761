#include "core/StartupUpdateSteps.h"

#include "core/ClientApp.h"
#include "core/GameFolder.h"
#include "core/LauncherSelfUpdate.h"
#include "core/ModPackageUpgrade.h"
#include "core/ProcessExeInfo.h"
#include "core/UpdateProgressBars.h"
#include "net/QtDebugLog.h"
#include "platform/Folders.h"
#include "support/StatusKind.h"
#include "update/UpdateManager.h"

TStartupUpdateSteps::TStartupUpdateSteps(TuClientApp& controller, QString baseDir)
    : controller_(controller), baseDir_(std::move(baseDir))
{}

std::unique_ptr<IStartupUpdates> CreateStartupUpdateSteps(TuClientApp& controller)
{
    return std::make_unique<TStartupUpdateSteps>(controller, QString::fromStdString(platform::ExecutableFolder()));
}

void TStartupUpdateSteps::RunUpgrade(bool repair)
{
    const TServerInfo& info = controller_.ServerInfo();
    const AExecutableStructure& record = ProcessExeInfo();
    TModPackageUpgradeSource source;
    source.gameFolder = g_sOrenPath;
    source.winURL = info.Modinfo.winURL();
    source.resVer = info.Modinfo.resVer();
    source.gmChannel = record.nGMChannel;
    source.gmNum = record.nGMNum;
    const QString failure = RunModPackageUpgrade(controller_.MainView(), source, repair);
    if (!failure.isEmpty()) {
        controller_.PrintStatus(statuskind::kError, failure);
    }
}

bool TStartupUpdateSteps::CheckLauncherUpdate()
{
    return CheckLauncherSelfUpdate(
        controller_.ServerInfo(), baseDir_,
        [this](int kind, const QString& text) { controller_.PrintStatus(kind, text); },
        [this](qint64 total, qint64 done) { TUpdateProgressBars(controller_.MainView()).Progress(total, done); });
}

void TStartupUpdateSteps::RegisterOnDemandFiles()
{
    const TUpdateItems& items = controller_.ServerInfo().UpdateItems;
    for (int i = 0; i < items.Count(); ++i) {
        const TUpdateItem& item = *items.Items(i);
        if (item.Enable() && item.DownType == TutDownType::dtDownIfNeed) {
            onDemand_.AddFile(item.FileName, item.Url, item.DownKind, item.Zip, false, item.Path);
        }
    }
}

void TStartupUpdateSteps::RunCriticalUpdate()
{
    RunClass(TutDownType::dtSystem, controller_.ServerInfo().SystemUpdateCount(),
             QStringLiteral("关键更新已完成,可以进入游戏了"));
}

void TStartupUpdateSteps::RunBackgroundUpdate()
{
    RunClass(TutDownType::dtBackground, controller_.ServerInfo().BackgroundUpdateCount(),
             QStringLiteral("所有后台文件更新完成..."));
}

void TStartupUpdateSteps::RunClass(TutDownType downType, int entries, const QString& doneText)
{
    if (entries == 0) {
        return;
    }
    if (running_) {
        DebugLogText(QStringLiteral("更新已在进行"));
        return;
    }
    running_ = true;
    // The window may go while a transfer waits: ask the controller for it at every event.
    const auto bars = [this] { return TUpdateProgressBars(controller_.MainView()); };
    TUpdateManager manager(controller_.ServerInfo());
    manager.BaseDir = baseDir_;
    manager.Limits = Limits;
    manager.Services = Services;
    bars().ResetAll(entries);
    manager.OnItemBegin = [&bars](TUpdateManager&) { bars().ItemBegin(); };
    manager.OnItemEnd = [&bars](TUpdateManager&) { bars().ItemEnd(); };
    manager.OnStatus = [this](const TUpdateItem&, const QString& text) {
        controller_.PrintStatus(statuskind::kNormal, text);
    };
    manager.OnProgress = [&bars](const TUpdateItem&, qint64 total, qint64 done) { bars().Progress(total, done); };
    manager.OnDownloadBegin = [&bars](const TUpdateItem&, qint64 count) { bars().DownloadBegin(count); };
    manager.OnDownloadEnd = [&bars](const TUpdateItem&, qint64) { bars().DownloadEnd(); };
    try {
        manager.Run(downType);
        controller_.PrintStatus(statuskind::kNormal, doneText);
    } catch (const std::exception& error) {
        DebugLogText(QStringLiteral("更新异常 ") + QString::fromStdString(error.what()));
        controller_.PrintStatus(statuskind::kError, QStringLiteral("更新异常..."));
    }
    running_ = false;
}
