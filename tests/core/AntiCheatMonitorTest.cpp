/*
 * Drives the monitor with clocks and a process list that the test moves itself, and checks what
 * arrives at the window's status line and at the client channel. One test puts such a monitor into
 * a controller and calls Check() once per simulated interval, another emits the reports directly,
 * and the last runs a monitor with the machine's own sources.
 */
#include "core/AntiCheatMonitor.h"

#include "core/ControllerFixture.h"

#include <gtest/gtest.h>

namespace {

// Clocks and processes that the test moves by hand.
struct ManualSources
{
    std::int64_t game = 1000;
    std::int64_t reference = 50000;
    std::vector<std::string> processes{"bash", "Game.exe"};

    // The functions read the members at each call, so what the test changes is seen by the next
    // Check(). They hold `this`, so the object must stay where it is while they are in use.
    TMonitorSources Sources()
    {
        return {[this] { return game; }, [this] { return reference; }, [this] { return processes; }};
    }
};

} // namespace

TEST_F(ControllerTest, MonitorReportsReachTheStatusLineAndTheChannel)
{
    ManualSources sources;
    TAntiCheatMonitor* monitor = nullptr;
    Start();
    // The controller from Start() is replaced by one with the manual monitor, so the view and the
    // tree have to be tied to the new one below.
    controller_.reset();
    TuClientAppParts parts;
    parts.loadExeInfo = [this](AExecutableStructure& record) {
        record = record_;
        return true;
    };
    parts.createMonitor = [&sources, &monitor] {
        auto made =
            std::make_unique<TAntiCheatMonitor>(sources.Sources(), QStringList{QStringLiteral("CheatEngine.exe")});
        // The controller takes ownership; the plain pointer lets the test call Check() on the same
        // object.
        monitor = made.get();
        return made;
    };
    controller_ = std::make_unique<TuClientApp>(QString::fromStdString(record_.sTitle), std::move(parts));
    controller_->SetMainView(view_.get());
    view_->tree.controller = controller_.get();
    ASSERT_NE(monitor, nullptr);
    monitor->Start(60000);

    // Moves both clocks and checks once, so each call is one interval.
    const auto interval = [&sources, monitor](std::int64_t game, std::int64_t reference) {
        sources.game += game;
        sources.reference += reference;
        monitor->Check();
    };
    // Normal time, a suspended machine (the game clock stands) and a reference that did not move.
    interval(5000, 5000);
    interval(0, 3600000);
    interval(5000, 0);
    // 7400 against 5000 is 1.48 times the normal speed and is tolerated; the 8000 used below is
    // 1.6 times and counts as fast.
    interval(7400, 5000);
    EXPECT_TRUE(view_->statusLabels[0].text.isEmpty());
    // Three fast intervals in a row make one report; one normal interval in between starts afresh.
    interval(8000, 5000);
    // Without this reset the second of the next two fast intervals would be the third in all, and
    // the label would no longer be empty.
    interval(5000, 5000);
    interval(8000, 5000);
    interval(8000, 5000);
    EXPECT_TRUE(view_->statusLabels[0].text.isEmpty());
    interval(8000, 5000);
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("发现系统速度不正常，请勿使用加速软件"));
    EXPECT_EQ(view_->statusLabels[0].color, kColorRed);

    // A listed program, in any letter case, reported once while it runs and again when it comes back.
    view_->statusLabels[0] = {};
    sources.processes.push_back("cheatengine.EXE");
    interval(5000, 5000);
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("发现系统内运行有外挂软件"));
    view_->statusLabels[0] = {};
    interval(5000, 5000);
    EXPECT_TRUE(view_->statusLabels[0].text.isEmpty());
    // One check without the program makes the monitor forget it, so its return is reported as new.
    sources.processes.pop_back();
    interval(5000, 5000);
    sources.processes.push_back("CheatEngine.exe");
    interval(5000, 5000);
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("发现系统内运行有外挂软件"));
}

TEST_F(ControllerTest, MonitorReportsAreHandedToTheChannel)
{
    TuClientApp& app = Start();
    app.AntiCheatMonitor().Report(TAntiCheatReport::arCheatProgram);
    app.AntiCheatMonitor().Report(TAntiCheatReport::arSpeed);
    // The channel gets the codes in the order of the reports, 1 for the program and 0 for the
    // speed, while the label keeps just the latest text.
    EXPECT_EQ(microClients_.reports, (std::vector<int>{1, 0}));
    EXPECT_EQ(view_->statusLabels[0].text, QStringLiteral("发现系统速度不正常，请勿使用加速软件"));
}

TEST(AntiCheatMonitor, TheSystemSourcesWork)
{
    TAntiCheatMonitor monitor({}, TAntiCheatMonitor::DeployedCheatPrograms());
    EXPECT_FALSE(TAntiCheatMonitor::DeployedCheatPrograms().isEmpty());
    int reports = 0;
    // Connected before Start(), so a report made while starting would be counted as well.
    QObject::connect(&monitor, &TAntiCheatMonitor::Report, [&reports] { ++reports; });
    monitor.Start(60000);
    EXPECT_TRUE(monitor.Running());
    monitor.Check();
    EXPECT_EQ(reports, 0) << "no cheat runs here and the clocks agree";
}
