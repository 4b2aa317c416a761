#pragma once

#include "core/ModPackageUpgrade.h"
#include "core/StartupUpdates.h"
#include "core/WorkerRun.h"
#include "update/FileDownManager.h"
#include "update/UpdateTool.h"

#include <QString>

#include <functional>
#include <memory>

class IStatusSink;
struct DocumentTrust;
class TServerInfo;
class TViewLink;
struct AExecutableStructure;

// What the update steps work with.
struct TUpdateStepsContext
{
    const TViewLink& view;
    IStatusSink& status;
    TServerInfo& serverInfo;
    const AExecutableStructure& record;
    // The game folder as it is when a run begins (start-up settles it first): the packages, the critical
    // and the background files land below it.
    std::function<QString()> gameFolder;
    // The launcher's own folder, where its own update lands.
    QString launcherFolder;
    // The checks of a launcher with operator keys: signed documents, and a SHA-256 they name for every file
    // installed. Empty without keys.
    std::shared_ptr<const DocumentTrust> trust = nullptr;
};

// The launcher's own update steps of the start-up sequence: the mod-package update window (also the repair
// button's), the launcher's own replacement, the registry of on-demand files and the critical and
// background runs over the update list, shown on the main window's status line and update progress bars.
// Every transfer runs on a worker thread; the window's thread only hears of it, so the window stays
// responsive and the start button works while background files arrive.
class TStartupUpdateSteps : public QObject, public IStartupUpdates
{
    Q_OBJECT

public:
    explicit TStartupUpdateSteps(TUpdateStepsContext context, QObject* parent = nullptr);

    void RunUpgrade(bool repair, std::function<void()> done) override;
    void CheckLauncherUpdate(std::function<void(bool scheduled)> done) override;
    void RegisterOnDemandFiles() override;
    // "关键更新已完成,可以进入游戏了" after the entries of class dtSystem; nothing without any.
    void RunCriticalUpdate(std::function<void()> done) override;
    // "所有后台文件更新完成..." after the entries of class dtBackground; nothing without any.
    void RunBackgroundUpdate(std::function<void()> done) override;
    bool Running() const override;
    void Cancel() override;

    const TFileDownManager& OnDemandFiles() const { return onDemand_; }
    TUpdateLimits Limits;
    TUpdateServices Services = DeployedUpdateServices();

private:
    void RunClass(TutDownType downType, const QString& doneText, std::function<void()> done);

    TUpdateStepsContext context_;
    TFileDownManager onDemand_;
    TModPackageUpgrade upgrade_;
    TWorkerRun worker_;
};

// The launcher's update steps for the controller.
std::unique_ptr<IStartupUpdates> CreateStartupUpdateSteps(TUpdateStepsContext context);
