#pragma once

#include "update/ModifyExeFileName.h"

#include <QString>

class IMainView;

// Where the mod packages come from and what the finished update writes.
struct TModPackageUpgradeSource
{
    // The game folder, ending in a path delimiter.
    QString gameFolder;
    // winURL and resVer of the mod information.
    QString winURL;
    QString resVer;
    // nGMChannel and nGMNum of the embedded record, for env.json.
    int gmChannel = 0;
    int gmNum = 0;
    // Left empty, ReadFileDescription.
    FileDescriptionReader fileDescription;
};

// The update window with its worker, in normal mode at start-up or in repair mode (the main package again);
// returns when the window has closed and the worker has ended. Without a window (nullptr, or a view that
// has none), waits for the worker in a local event loop. Answers the failure of a package that could not be
// put in place, empty when none failed.
QString RunModPackageUpgrade(IMainView* view, const TModPackageUpgradeSource& source, bool repair);

// The finished update's env.json: {"channel": channel, "gm": gm, "oper_mode": 1}, through the game's writer.
void RewriteEnvJsonAfterUpgrade(const QString& path, int channel, int gm);

// The description of a launcher or game program: the launcher note of an ELF file; empty for other files.
QString ReadFileDescription(const QString& path);
