#pragma once

#include "launcherrecord/ExecutableRecord.h"

#include <QString>

// What this run of the launcher decided about itself: the embedded configuration it carries and the game
// folder it serves. The controller owns the one instance and hands it to whoever needs it; read and
// written on the window's thread only.
struct TLauncherRun
{
    // The embedded configuration record, filled once when the controller is created (empty when it cannot
    // be read).
    AExecutableStructure ExeInfo;
    // The game folder, ending in the path delimiter once the start-up sequence or the game-folder dialog has
    // decided it; empty before.
    QString g_sOrenPath;
};
