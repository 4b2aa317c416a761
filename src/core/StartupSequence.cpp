/*
 * Turns the start-up jobs into a list of named steps, lets the step sequence run them and reduces
 * its end to one outcome. Begin arms a timer whose callback starts the steps; control comes back
 * through StepsEnded, either from the sequence's signal or straight from Cancel. A step that stops
 * the run leaves its reason in failure_ beforehand, because the sequence itself reports just two
 * flags.
 */
#include "core/StartupSequence.h"

#include "core/ServerListRetrieval.h"
#include "core/StartupUpdates.h"
#include "net/QtDebugLog.h"

#include <QTimer>

TStartupSequence::TStartupSequence(TStartupJobs jobs, QObject* parent) : QObject(parent), jobs_(std::move(jobs))
{
    connect(&steps_, &TStepSequence::Ended, this, &TStartupSequence::StepsEnded);
}

void TStartupSequence::Begin()
{
    if (begun_) {
        return;
    }
    begun_ = true;
    // Cancelling during the delay sets ended_, so the timer still fires but starts nothing.
    QTimer::singleShot(kDelayMs, this, [this] {
        if (!ended_) {
            steps_.Start(Steps());
        }
    });
}

void TStartupSequence::Cancel()
{
    if (!begun_ || ended_) {
        return;
    }
    if (steps_.Running()) {
        steps_.Cancel();
        return;
    }
    // Within the delay steps_ is not running and has no end to report, so the outcome is raised
    // from here.
    StepsEnded(false, true);
}

std::vector<TSequenceStep> TStartupSequence::Steps()
{
    // Wraps a job that is complete when it returns: the step finishes with true at once and needs
    // no cancel function.
    const auto now = [](std::function<void()> job) {
        return [job = std::move(job)](TStepFinish finish) {
            job();
            finish(true);
        };
    };
    IStartupUpdates* updates = jobs_.updates;
    const auto stopUpdates = [updates] {
        if (updates != nullptr) {
            updates->Cancel();
        }
    };
    std::vector<TSequenceStep> steps;
    steps.push_back({QStringLiteral("游戏目录"),
                     [this](TStepFinish finish) { jobs_.settleInstall([finish] { finish(true); }); },
                     jobs_.stopInstall});
    steps.push_back({QStringLiteral("分辨率"), now(jobs_.fillResolutions), {}});
    steps.push_back({QStringLiteral("服务器列表"),
                     [this](TStepFinish finish) {
                         // Set before the request, so that a false from the return value or from
                         // the callback ends as NoServerDirectory.
                         failure_ = Outcome::NoServerDirectory;
                         if (!jobs_.directory.CheckServerInfo([finish](bool loaded) { finish(loaded); })) {
                             finish(false);
                         }
                     },
                     [this] { jobs_.directory.Cancel(); }});
    if (updates != nullptr) {
        steps.push_back({QStringLiteral("Mod 更新"),
                         [updates](TStepFinish finish) { updates->RunUpgrade(false, [finish] { finish(true); }); },
                         stopUpdates});
        steps.push_back({QStringLiteral("登陆器更新"),
                         [this, updates](TStepFinish finish) {
                             updates->CheckLauncherUpdate([this, finish](bool scheduled) {
                                 if (scheduled) {
                                     DebugLogText(QStringLiteral("登陆器需要更新, 退出"));
                                     failure_ = Outcome::ReplacementScheduled;
                                 }
                                 // Inverted: scheduled true gives finish(false), which ends the
                                 // sequence before the shortcut step, and StepsEnded then emits
                                 // ReplacementScheduled.
                                 finish(!scheduled);
                             });
                         },
                         stopUpdates});
    }
    steps.push_back({QStringLiteral("快捷方式"), now(jobs_.createShortcut), {}});
    if (updates != nullptr) {
        steps.push_back({QStringLiteral("关键更新"),
                         [updates](TStepFinish finish) {
                             updates->RegisterOnDemandFiles();
                             updates->RunCriticalUpdate([finish] { finish(true); });
                         },
                         stopUpdates});
    }
    steps.push_back({QStringLiteral("反外挂"), now(jobs_.startMonitor), {}});
    return steps;
}

void TStartupSequence::StepsEnded(bool completed, bool cancelled)
{
    if (ended_) {
        return;
    }
    // Set before the signal, so a slot that calls Cancel or Running already finds the sequence
    // ended.
    ended_ = true;
    emit Ended(cancelled ? Outcome::Cancelled : completed ? Outcome::ReadyToPlay : failure_);
}
