/*
 * Samples two clocks and the process list on each timer tick and turns the results into Report
 * signals. The constructor fills in missing sources, Start takes the first clock readings, and
 * each Check then measures against the readings the previous one left. The speed check carries a
 * count of suspicious intervals from tick to tick, while the program check carries a single
 * seen-or-not flag. Start has to come before Check, because otherwise the first interval would be
 * measured from zero.
 */
#include "core/AntiCheatMonitor.h"

#include "deployment/DeploymentSettings.h"
#include "net/QtDebugLog.h"
#include "platform/RunningProcesses.h"
#include "platform/SystemClocks.h"

TAntiCheatMonitor::TAntiCheatMonitor(TMonitorSources sources, QStringList cheatPrograms, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), cheatPrograms_(std::move(cheatPrograms))
{
    if (!sources_.gameClock) {
        sources_.gameClock = platform::MonotonicMilliseconds;
    }
    if (!sources_.referenceClock) {
        sources_.referenceClock = platform::BootTimeMilliseconds;
    }
    if (!sources_.processNames) {
        sources_.processNames = platform::RunningProcessNames;
    }
    connect(&timer_, &QTimer::timeout, this, &TAntiCheatMonitor::Check);
}

QStringList TAntiCheatMonitor::DeployedCheatPrograms()
{
    QStringList names;
    for (const QString& name :
         QString::fromUtf8(deployment::kCheatProgramNames.data(), deployment::kCheatProgramNames.size())
             .split(QLatin1Char(','))) {
        // Blank pieces are dropped because splitting an empty setting yields one empty name; an
        // empty result makes CheckPrograms return before it lists processes.
        if (!name.trimmed().isEmpty()) {
            names.append(name.trimmed());
        }
    }
    return names;
}

void TAntiCheatMonitor::Start(int intervalMs)
{
    lastGame_ = sources_.gameClock();
    lastReference_ = sources_.referenceClock();
    suspicious_ = 0;
    timer_.start(intervalMs);
    DebugLogText(QStringLiteral("反外挂监视启动"));
}

void TAntiCheatMonitor::Check()
{
    CheckSpeed();
    CheckPrograms();
}

void TAntiCheatMonitor::CheckSpeed()
{
    const std::int64_t game = sources_.gameClock();
    const std::int64_t reference = sources_.referenceClock();
    const std::int64_t gameAdvance = game - lastGame_;
    const std::int64_t referenceAdvance = reference - lastReference_;
    // Both readings move forward before the early return, so a skipped interval is not counted
    // again in the next one. The suspicious count stays as it was.
    lastGame_ = game;
    lastReference_ = reference;
    if (referenceAdvance <= 0) {
        return;
    }
    // With a reference advance of 5000 ms the limit is 7500: a game advance of 7500 passes, 7501
    // counts as suspicious.
    if (static_cast<double>(gameAdvance) > kSpeedRatio * static_cast<double>(referenceAdvance)) {
        DebugLogText(QStringLiteral("系统速度异常 %1/%2").arg(gameAdvance).arg(referenceAdvance));
        if (++suspicious_ >= kSuspiciousIntervals) {
            // Starting again from zero means a clock that stays fast is reported at every third
            // interval, not at every one after the third.
            suspicious_ = 0;
            emit Report(TAntiCheatReport::arSpeed);
        }
    } else {
        suspicious_ = 0;
    }
}

void TAntiCheatMonitor::CheckPrograms()
{
    if (cheatPrograms_.isEmpty()) {
        return;
    }
    QString found;
    for (const std::string& name : sources_.processNames()) {
        const QString process = QString::fromStdString(name);
        if (cheatPrograms_.contains(process, Qt::CaseInsensitive)) {
            found = process;
            break;
        }
    }
    const bool seen = !found.isEmpty();
    if (seen && !cheatSeen_) {
        DebugLogText(QStringLiteral("发现外挂程序 ") + found);
        emit Report(TAntiCheatReport::arCheatProgram);
    }
    // One flag stands for the whole list: a program that keeps running is reported once, and again
    // only after a check that found none.
    cheatSeen_ = seen;
}
