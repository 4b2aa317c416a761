/*
 * Carries out the update steps: the package upgrade through upgrade_, and the launcher's own
 * update and the runs over the update list through worker_. Work on the worker thread touches
 * neither the window nor the status line; it posts small closures through worker_ that do so.
 * Results come back in shared flags which the end callback reads before it calls done. Failures
 * are shown or logged, but done is called all the same, so a failed update does not hold up
 * start-up.
 */
#include "core/StartupUpdateSteps.h"

#include "core/LauncherSelfUpdate.h"
#include "core/StatusLine.h"
#include "core/UpdateProgressBars.h"
#include "core/ViewLink.h"
#include "directory/ServerInfo.h"
#include "launcherrecord/ExecutableRecord.h"
#include "net/QtDebugLog.h"
#include "update/LauncherUpdate.h"
#include "update/UpdateManager.h"

#include <QTimer>

namespace {

// The entries of one class, for a run on a worker thread: the list of the window's thread may be reloaded
// meanwhile.
std::shared_ptr<TServerInfo> SnapshotOfClass(const TServerInfo& info, TutDownType downType)
{
    auto snapshot = std::make_shared<TServerInfo>();
    snapshot->SetResFolder(info.ResFolder());
    for (int i = 0; i < info.UpdateItems.Count(); ++i) {
        const TUpdateItem& listed = *info.UpdateItems.Items(i);
        // Filtering here fixes the size of the run: with ten listed entries of which three have
        // the class, the snapshot counts three, and the overall bars are later set to 0 of 3.
        if (listed.DownType == downType) {
            listed.AssignTo(snapshot->UpdateItems.Add());
        }
    }
    return snapshot;
}

} // namespace

TStartupUpdateSteps::TStartupUpdateSteps(TUpdateStepsContext context, QObject* parent)
    : QObject(parent), context_(std::move(context))
{}

std::unique_ptr<IStartupUpdates> CreateStartupUpdateSteps(TUpdateStepsContext context)
{
    return std::make_unique<TStartupUpdateSteps>(std::move(context));
}

bool TStartupUpdateSteps::Running() const
{
    // The launcher check and both list runs share worker_, so one flag covers all three; the
    // package upgrade keeps its own.
    return upgrade_.Running() || worker_.Running();
}

void TStartupUpdateSteps::Cancel()
{
    upgrade_.Cancel();
    worker_.Cancel();
}

void TStartupUpdateSteps::RunUpgrade(bool repair, std::function<void()> done)
{
    const TServerInfo& info = context_.serverInfo;
    // Without a package address (the built-in local list, an operator without packages) there is nothing to
    // fetch: trying would only leave a download failure on the status line at every start.
    if (info.Modinfo.winURL().trimmed().isEmpty()) {
        DebugLogText(QStringLiteral("没有更新包地址(winURL), 跳过更新包"));
        if (repair) {
            context_.status.Print(TStatusLevel::Notice, QStringLiteral("没有更新包地址，无法修复客户端"));
        }
        // Even with nothing to do, done comes from the event loop and not from inside this call,
        // as callers are promised. With this object as the timer's context, it is dropped if the
        // object is destroyed first.
        QTimer::singleShot(0, this, std::move(done));
        return;
    }
    TModPackageUpgradeSource source;
    source.gameFolder = context_.gameFolder();
    source.winURL = info.Modinfo.winURL();
    source.resVer = info.Modinfo.resVer();
    source.gmChannel = context_.record.nGMChannel;
    source.gmNum = context_.record.nGMNum;
    source.trust = context_.trust;
    // The view is taken once, at the start, unlike the progress bars below, which look it up for
    // each event.
    upgrade_.Start(context_.view.View(), source, repair, [this, done = std::move(done)](const QString& failure) {
        // A package that could not be put in place stays on the status line.
        if (!failure.isEmpty()) {
            context_.status.Print(TStatusLevel::Error, failure);
        }
        // Called after a failure too: the text stays on the status line while the sequence moves
        // on.
        done();
    });
}

void TStartupUpdateSteps::CheckLauncherUpdate(std::function<void(bool scheduled)> done)
{
    TLauncherUpdateSettings settings = LauncherUpdateSettingsOf(context_.serverInfo, context_.launcherFolder);
    // Having operator keys makes a SHA-256 mandatory for the launcher's replacement; without them
    // the requirement is off.
    settings.requireSha256 = context_.trust != nullptr;
    auto bars = [this] { return TUpdateProgressBars(context_.view.View()); };
    settings.status = [this](TStatusLevel level, const QString& text) {
        // Level and text are captured by value, because the closure runs after the reporting call
        // may have returned.
        worker_.Post([this, level, text] { context_.status.Print(level, text); });
    };
    settings.progress = [this, bars](qint64 total, qint64 received) {
        worker_.Post([bars, total, received] { bars().Progress(total, received); });
    };
    // Shared by the worker, which writes it, and the end callback, which reads it once the work is
    // over; a local variable would be gone by then.
    auto scheduled = std::make_shared<bool>(false);
    // The leading :: picks the free function; without it the name would find this method instead.
    const bool started = worker_.Start([settings, scheduled] { *scheduled = ::CheckLauncherUpdate(settings); },
                                       [done, scheduled, bars] {
                                           bars().ItemEnd();
                                           done(*scheduled);
                                       });
    if (!started) {
        DebugLogText(QStringLiteral("更新已在进行"));
        // A refused start counts as no replacement, so the sequence continues instead of ending
        // the launcher.
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    // The launcher counts as a single entry: the overall bars start at 0 of 1, and ItemEnd in the
    // end callback brings them to 1 of 1.
    bars().ResetAll(1);
    bars().ItemBegin();
}

void TStartupUpdateSteps::RegisterOnDemandFiles()
{
    const TUpdateItems& items = context_.serverInfo.UpdateItems;
    for (int i = 0; i < items.Count(); ++i) {
        const TUpdateItem& item = *items.Items(i);
        // Disabled entries are skipped here, whereas SnapshotOfClass filters by class alone.
        if (item.Enable() && item.DownType == TutDownType::dtDownIfNeed) {
            onDemand_.AddFile(item.FileName, item.Url, item.DownKind, item.Zip, false, item.Path);
        }
    }
}

void TStartupUpdateSteps::RunCriticalUpdate(std::function<void()> done)
{
    RunClass(TutDownType::dtSystem, QStringLiteral("关键更新已完成,可以进入游戏了"), std::move(done));
}

void TStartupUpdateSteps::RunBackgroundUpdate(std::function<void()> done)
{
    RunClass(TutDownType::dtBackground, QStringLiteral("所有后台文件更新完成..."), std::move(done));
}

void TStartupUpdateSteps::RunClass(TutDownType downType, const QString& doneText, std::function<void()> done)
{
    const auto later = [this, done] { QTimer::singleShot(0, this, [done] { done(); }); };
    // Taken on the calling thread before the worker starts, since copying in the worker would read
    // the live list while it may be reloading.
    std::shared_ptr<TServerInfo> snapshot = SnapshotOfClass(context_.serverInfo, downType);
    const int entries = snapshot->UpdateItems.Count();
    // Without entries the run ends quietly: doneText is not printed and the bars keep their state.
    if (entries == 0) {
        later();
        return;
    }
    // Covers the package upgrade as well as the worker, so a list run does not overlap either. It
    // also comes before the bars are reset, leaving those of the run under way alone.
    if (Running()) {
        DebugLogText(QStringLiteral("更新已在进行"));
        later();
        return;
    }
    // The window may go while a run is under way: every event asks for it again.
    auto bars = [this] { return TUpdateProgressBars(context_.view.View()); };
    auto failed = std::make_shared<bool>(false);
    auto refused = std::make_shared<QString>();
    // The folder, limits, services and key requirement are fixed here as copies, so later changes
    // to the members do not reach a run in progress.
    const QString base = context_.gameFolder();
    const TUpdateLimits limits = Limits;
    const TUpdateServices services = Services;
    const bool requireSha256 = context_.trust != nullptr;
    auto work = [this, snapshot, downType, base, limits, services, requireSha256, failed, refused, bars] {
        // The manager refers to the snapshot's data from the worker thread; the shared pointer
        // captured by the closure keeps that data alive for the whole run.
        TUpdateManager manager(*snapshot);
        manager.BaseDir = base;
        manager.Limits = limits;
        manager.Services = services;
        manager.RequireSha256 = requireSha256;
        manager.OnItemBegin = [this, bars](TUpdateManager&) { worker_.Post([bars] { bars().ItemBegin(); }); };
        manager.OnItemEnd = [this, bars](TUpdateManager&) { worker_.Post([bars] { bars().ItemEnd(); }); };
        manager.OnStatus = [this](const TUpdateItem&, const QString& text) {
            worker_.Post([this, text] { context_.status.Print(TStatusLevel::Normal, text); });
        };
        manager.OnProgress = [this, bars](const TUpdateItem&, qint64 total, qint64 received) {
            worker_.Post([bars, total, received] { bars().Progress(total, received); });
        };
        manager.OnDownloadBegin = [this, bars](const TUpdateItem&, qint64 count) {
            worker_.Post([bars, count] { bars().DownloadBegin(count); });
        };
        manager.OnDownloadEnd = [this, bars](const TUpdateItem&, qint64) {
            worker_.Post([bars] { bars().DownloadEnd(); });
        };
        try {
            manager.Run(downType);
            // Several files may be refused, but the status line holds one text, so the last
            // refusal is the one kept.
            if (!manager.Refusals.isEmpty()) {
                *refused = manager.Refusals.last();
            }
        } catch (const std::exception& error) {
            // Caught inside the work, so the exception becomes a flag for the end callback.
            // Refusals gathered before the throw are not copied, as that line is skipped.
            DebugLogText(QStringLiteral("更新异常 ") + QString::fromStdString(error.what()));
            *failed = true;
        }
    };
    bars().ResetAll(entries);
    worker_.Start(std::move(work), [this, failed, refused, doneText, done] {
        // The order sets the priority: an exception outranks a refusal, and doneText appears when
        // there was neither.
        if (*failed) {
            context_.status.Print(TStatusLevel::Error, QStringLiteral("更新异常..."));
        } else if (!refused->isEmpty()) {
            // A file refused under the operator's keys stays in view: the files that did come are in place.
            context_.status.Print(TStatusLevel::Error, *refused);
        } else {
            context_.status.Print(TStatusLevel::Normal, doneText);
        }
        done();
    });
}
