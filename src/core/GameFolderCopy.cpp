#include "core/GameFolderCopy.h"

#include "core/StatusLine.h"
#include "core/UpdateProgressBars.h"
#include "core/ViewLink.h"

#include <QThread>

#include <memory>

TGameFolderCopy::TGameFolderCopy(const TViewLink& view, IStatusSink& status, QObject* parent)
    : QObject(parent), view_(view), status_(status)
{}

void TGameFolderCopy::Start(TGameFolderJob job, std::function<void()> done)
{
    // The window may go while the copy runs: every event asks for it again.
    auto bars = [this] { return TUpdateProgressBars(view_.View()); };
    // Written by the work, read when it has ended.
    auto outcome = std::make_shared<TCopyOutcome>(TCopyOutcome::Done);
    // Only what the window's thread touches.
    auto barsShown = std::make_shared<bool>(false);
    auto work = [this, job = std::move(job), outcome, bars, barsShown] {
        TCopyWatch watch;
        watch.stopRequested = [] { return QThread::currentThread()->isInterruptionRequested(); };
        watch.copyBegins = [this] {
            worker_.Post(
                [this] { status_.Print(TStatusLevel::Normal, QStringLiteral("正在复制登陆器到游戏目录...")); });
        };
        watch.progress = [this, bars, barsShown](qint64 total, qint64 placed) {
            worker_.Post([bars, barsShown, total, placed] {
                if (!*barsShown) {
                    *barsShown = true;
                    bars().ResetAll(1);
                    bars().ItemBegin();
                }
                bars().Progress(total, placed);
            });
        };
        if (!job.installed) {
            *outcome = CopyLauncherIntoGameFolder(job.gameFolder, job.launcher, job.launcherFileName, &watch);
        }
        if (*outcome != TCopyOutcome::Stopped && !watch.Stopped()) {
            EnsureGameProgram(job.gameFolder, &watch);
        }
    };
    const bool started = worker_.Start(std::move(work), [this, outcome, bars, barsShown, done = std::move(done)] {
        if (*barsShown) {
            bars().ItemEnd();
        }
        if (*outcome == TCopyOutcome::Failed) {
            // The launcher goes on from where it runs; the log says which file and why.
            status_.Print(TStatusLevel::Error, QStringLiteral("复制登陆器到游戏目录失败"));
        }
        done();
    });
    if (!started) {
        qFatal("TGameFolderCopy::Start while a copy runs");
    }
}
