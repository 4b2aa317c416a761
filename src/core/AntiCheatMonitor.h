#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The two kinds of report of the anti-cheat monitor.
enum class TAntiCheatReport
{
    arSpeed = 0,        // the system clock runs at an unusual speed
    arCheatProgram = 1, // a cheat program runs
};

// Where the monitor reads time and processes; left empty, the system's own.
struct TMonitorSources
{
    // A clock that a speed tool makes run fast (milliseconds).
    std::function<std::int64_t()> gameClock;
    // A clock to hold it against, which a wall-clock change does not move (milliseconds).
    std::function<std::int64_t()> referenceClock;
    std::function<std::vector<std::string>()> processNames;
};

// The anti-cheat monitor: every interval it compares how far the two clocks advanced and looks through the
// running processes for the operator's cheat programs, and reports what it finds.
//
// Speed: an interval in which the game clock advanced more than kSpeedRatio times as far as the reference
// clock is suspicious; kSuspiciousIntervals of them in a row make one report. An interval in which the
// reference clock did not advance is skipped, and one in which the game clock stood still (the machine was
// suspended) is not suspicious.
// Cheat programs: a report when a listed program is seen that was not seen at the previous check.
class TAntiCheatMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr double kSpeedRatio = 1.5;
    static constexpr int kSuspiciousIntervals = 3;
    static constexpr int kDefaultIntervalMs = 5000;

    TAntiCheatMonitor(TMonitorSources sources, QStringList cheatPrograms, QObject* parent = nullptr);

    // Starts the checks; the first interval begins now.
    void Start(int intervalMs = kDefaultIntervalMs);
    bool Running() const { return timer_.isActive(); }
    // One check, as the timer runs it.
    void Check();

    // The operator's list of cheat programs (deployment setting "CheatProgramNames").
    static QStringList DeployedCheatPrograms();

signals:
    void Report(TAntiCheatReport report);

private:
    void CheckSpeed();
    void CheckPrograms();

    TMonitorSources sources_;
    QStringList cheatPrograms_;
    QTimer timer_;
    std::int64_t lastGame_ = 0;
    std::int64_t lastReference_ = 0;
    int suspicious_ = 0;
    bool cheatSeen_ = false;
};
