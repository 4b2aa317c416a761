#pragma once

#include "core/InstallHousekeeping.h"
#include "core/WorkerRun.h"

#include <QObject>
#include <QString>

#include <functional>

class IStatusSink;
class TViewLink;

// What the first start-up step puts into the game folder, as settled on the window's thread.
struct TGameFolderJob
{
    TLauncherFile launcher;
    // With its trailing delimiter.
    QString gameFolder;
    QString launcherFileName;
    // The launcher runs inside the game: no copy of it, only "Game.exe".
    bool installed = false;
};

// The file work of the start-up's first step on a worker thread: the launcher's copy in the game folder
// with its run-time, then "Game.exe". A first start with the game folder on another disk copies some
// hundred megabytes, so the window only hears of it: "正在复制登陆器到游戏目录..." and the update progress
// bars by bytes while a byte copy runs, a red status when a file could not be placed. Cancel stops the work
// at its next piece; nothing half-written is left under a final name.
class TGameFolderCopy : public QObject
{
    Q_OBJECT

public:
    TGameFolderCopy(const TViewLink& view, IStatusSink& status, QObject* parent = nullptr);

    // Starts the work; `done` comes once on this object's thread when it has ended, never after Cancel.
    // A second start while one runs is a programming error.
    void Start(TGameFolderJob job, std::function<void()> done);
    void Cancel() { worker_.Cancel(); }
    bool Running() const { return worker_.Running(); }

private:
    const TViewLink& view_;
    IStatusSink& status_;
    TWorkerRun worker_;
};
