#pragma once

#include "core/LauncherRun.h"

#include <QString>

// The first half of the start-up sequence: where the game lives, the launcher's copy there, the game's
// main program "Game.exe" and the desktop shortcut. Each step repeats its checks at every start and only
// writes what is missing or outdated; failures are logged and the sequence goes on.

// The running launcher as the sequence sees it.
struct TLauncherFile
{
    QString Path;
    // With its trailing delimiter.
    QString Folder;
    QString FileName;
    QString Version;

    static TLauncherFile Running();
};

// The launcher's file name in the game folder: the application name with the system's program suffix.
QString LauncherFileName(const QString& appName);

// Decides the run's g_sOrenPath: the launcher's own folder when it is a game client folder (the launcher
// counts as installed: true); otherwise the folder remembered for the run's channel, or, when that does not
// exist, the folder "GameClient" + channel beside the launcher, created and remembered.
bool SettleGameFolder(TLauncherRun& run, const TLauncherFile& launcher);

// Copies the launcher into the run's game folder under its file name, unless a copy there is a launcher of
// the same or a newer version (or its version cannot be compared).
void CopyLauncherIntoGameFolder(const TLauncherRun& run, const TLauncherFile& launcher,
                                const QString& launcherFileName);

// Makes sure the game folder holds "Game.exe" with the description "game Module", copied from the first
// program that carries that description.
void EnsureGameProgram(const QString& gameFolder);

// Replaces the target with a copy of the source: written beside it and renamed over it, with the source's
// permission bits (so a launcher copy stays executable), so that an interrupted copy never leaves half a
// file. False, with the reason in `error`, when it fails; the target is then as it was.
bool CopyFileOver(const QString& source, const QString& target, QString* error = nullptr);

// The desktop shortcut to the launcher's copy, shown as `shownName` and kept in a file named after
// `fileName`, unless a shortcut of that file name exists. Logs what happened.
void CreateDesktopShortcut(const QString& targetFile, const QString& shownName, const QString& fileName);
