#pragma once

#include "core/StartupUpdates.h"
#include "update/FileDownManager.h"
#include "update/UpdateTool.h"

#include <QString>

class TuClientApp;

// The launcher's own update steps of the start-up sequence: the mod-package update window (also the repair
// button's), the launcher's own replacement, the registry of on-demand files and the critical and background
// runs over the update list of the controller's server information, shown on the
// main window's status line and update progress bars. The runs happen on the window's thread; every
// transfer waits in a local event loop, so the window stays responsive and the start button works while
// background files arrive.
class TStartupUpdateSteps : public IStartupUpdates
{
public:
    // Files are installed below `baseDir` (the launcher's folder).
    TStartupUpdateSteps(TuClientApp& controller, QString baseDir);

    void RunUpgrade(bool repair) override;
    bool CheckLauncherUpdate() override;
    void RegisterOnDemandFiles() override;
    // "关键更新已完成,可以进入游戏了" after the entries of class dtSystem; nothing without any.
    void RunCriticalUpdate() override;
    // "所有后台文件更新完成..." after the entries of class dtBackground; nothing without any.
    void RunBackgroundUpdate() override;

    const TFileDownManager& OnDemandFiles() const { return onDemand_; }
    TUpdateLimits Limits;
    TUpdateServices Services = DeployedUpdateServices();

private:
    void RunClass(TutDownType downType, int entries, const QString& doneText);

    TuClientApp& controller_;
    QString baseDir_;
    TFileDownManager onDemand_;
    // A run waits in local event loops: a second one asked for meanwhile is refused.
    bool running_ = false;
};

// The launcher's update steps for the controller, in the launcher's own folder.
std::unique_ptr<IStartupUpdates> CreateStartupUpdateSteps(TuClientApp& controller);
