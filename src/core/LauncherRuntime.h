#pragma once

#include "core/CopyWatch.h"

#include <QString>
#include <QStringList>

// What a copy of the launcher needs beside itself to run: its web page module and, in a player bundle,
// the Qt run-time that the bundle lists in "launcher-runtime.txt" (libraries, plugins, the web engine's
// process and data, qt.conf). The system's loader looks for the libraries beside the program before any
// launcher code runs, so the copy in the game folder gets its own run-time rather than a note of where
// the bundle was: the player may delete the download folder once the game folder is set up.

// The run-time's files relative to the launcher's folder ("/"-separated), those of the list that name a
// file inside the folder, plus the web module when it is there. A line that leads outside the folder is
// logged and left out.
QStringList LauncherRuntimeFiles(const QString& launcherFolder);

// The run-time files (as LauncherRuntimeFiles names them) that the copy in the game folder gets: every one
// when `replace` (the copy itself is renewed, and its run-time with it), otherwise those it lacks. None
// when both folders are the same.
QStringList LauncherRuntimeToPlace(const QString& launcherFolder, const QString& gameFolder, bool replace);

// How placing the run-time went.
struct TRuntimePlacement
{
    int placed = 0;
    int failed = 0;
    // The watch asked to stop: the files after the one under way were not placed.
    bool stopped = false;
};

// Puts these run-time files beside the launcher's copy in the game folder: a hard link where both folders
// share a file system (instant, and it outlives the download folder), else a copy, with `watch` told of
// every byte placed. Each file is written beside its place and renamed over it; failures are logged and
// the rest goes on.
TRuntimePlacement CopyLauncherRuntime(const QString& launcherFolder, const QString& gameFolder,
                                      const QStringList& files, TCopyWatch& watch);
