#pragma once

#include <QString>

// What the launcher keeps for the player between runs, in the user's state folder (platform/Folders.h:
// ~/.local/state/Vrenn/ on Linux, the temporary folder on Windows), named after the launcher title: the
// settings file "<title>.ini" and the log "<title>.log" with its older files "<title>.log.1" to ".4".

// The state folder + title + extension. A path delimiter in the title becomes "_", so that the name stays
// inside the folder. Empty when the folder cannot be had; the reason is logged.
QString PlayerFilePath(const QString& title, const QString& extension);

// The log file of the running launcher: from now on its log also goes to "<title>.log" (the executable's
// name stands in for an empty title), the lines held since the program started first. A log file that
// cannot be written is logged, and the log stays on the debug output alone.
void StartPlayerLogFile(const QString& title);
