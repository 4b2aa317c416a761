#pragma once

#include "update/UpdateTool.h"

#include <QStringList>

#include <functional>
#include <memory>

class TServerInfo;

// Runs the update tools one after another over the enabled entries of one update class of the server
// information's update list, and forwards their status texts and progress. Lives for one Run, on the
// window's thread.
class TUpdateManager
{
public:
    using CountEvent = std::function<void(const TUpdateItem& item, qint64 count)>;
    using ManagerEvent = std::function<void(TUpdateManager& manager)>;

    explicit TUpdateManager(TServerInfo& serverInfo) : ServerInfo(serverInfo) {}

    // The tool for the entry's download kind, given this manager's settings and hooked to its events.
    std::unique_ptr<TUpdateTool> CreateTool(TUpdateItem& item);
    // Each enabled entry of the class in list order: OnItemBegin, its tool's Execute, OnItemEnd. An error
    // of one entry is logged and the run goes on.
    void Run(TutDownType downType);
    // The folder below BaseDir where the tools download and unpack: emptied before and after every run, so
    // that what a killed launcher left there goes with the next run.
    QString StagingFolder() const;

    TServerInfo& ServerInfo;
    // The entry's tool while it runs.
    TUpdateTool* Tool = nullptr;
    TUpdateTool::StatusEvent OnStatus;
    TUpdateTool::ProgressEvent OnProgress;
    CountEvent OnDownloadBegin;
    CountEvent OnDownloadEnd;
    ManagerEvent OnItemBegin;
    ManagerEvent OnItemEnd;
    QString BaseDir;
    TUpdateLimits Limits;
    TUpdateServices Services = DeployedUpdateServices();
    // A launcher with operator keys: every entry's download must have its Sha256 (TUpdateTool::RequireSha256).
    bool RequireSha256 = false;
    // The status of every entry refused under RequireSha256 in the last Run, in list order.
    QStringList Refusals;
};
