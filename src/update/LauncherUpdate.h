#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// The launcher's own update: when the running executable's MD5 differs from the one the operator
// publishes, the new launcher is fetched and replaces the running one, and the new one starts once the
// running one has ended.
struct TLauncherUpdateSettings
{
    // LoginVerURL, LoginVerFile, LoginVerMD5 and LoginVerZip of the launcher settings.
    QString url;
    QString file;
    QString md5;
    bool zip = false;
    // The launcher's folder (uHomePath), ending in a path delimiter.
    QString homePath;
    // The running executable and its process.
    QString runningExe;
    qint64 runningPid = 0;
    // Status texts (level 0) and the download's progress.
    std::function<void(const QString& text)> status;
    std::function<void(qint64 total, qint64 done)> progress;
    std::chrono::milliseconds transferTimeout{30000};
};

// Whether the running executable differs from the published digest; letter case does not count, since
// operators write digests either way. An unreadable executable is not replaced.
bool LauncherNeedsUpdate(const QString& runningExe, const QString& md5);

// True when the replacement is scheduled and the application must end now. Runs on the window's thread;
// the download waits in a local event loop, so the caller guards against re-entry.
bool CheckLauncherUpdate(const TLauncherUpdateSettings& settings);

// What the download left: the new files and where each one goes.
struct TLauncherFiles
{
    QStringList sources;
    QStringList destinations;
    // The folder an archive was unpacked into; empty for a plain file.
    QString extractDir;
};

// Puts the new files in place and starts the new launcher once the process `runningPid` has ended. On
// Linux a running executable can be replaced at once: each file is renamed over its destination (they
// share the launcher's folder), the running executable and its old copy go unless a new file took their
// place, and a shell started with the new launcher's path as an argument (no path is ever part of a
// command text) waits for the old process and then starts it. Answers why not, empty when done.
QString ReplaceLauncher(const QString& runningExe, const QString& oldCopy, const QString& newLauncher,
                        const TLauncherFiles& files, qint64 runningPid);
