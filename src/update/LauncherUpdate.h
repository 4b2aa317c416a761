#pragma once

#include "directory/UpdateItems.h"
#include "support/StatusKind.h"
#include "update/FileDigests.h"
#include "update/UpdateTool.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

// The launcher's own update: when the running executable's MD5 differs from the one the operator
// publishes, the new launcher is fetched and, once it has the published digest, replaces the running one;
// the new one starts once the running one has ended.
struct TLauncherUpdateSettings
{
    // LoginVerURL, LoginVerFile, LoginVerMD5, LoginVerZip and LoginVerKind of the launcher settings.
    QString url;
    QString file;
    QString md5;
    // LoginVerSha256: of the download as it comes (the archive itself for LoginVerZip). Required, and
    // checked before anything is unpacked, in a launcher with operator keys (requireSha256).
    QString sha256;
    bool requireSha256 = false;
    bool zip = false;
    TupDownKind kind = TupDownKind::dkHttp;
    // The launcher's folder (uHomePath), ending in a path delimiter.
    QString homePath;
    // The running executable and its process.
    QString runningExe;
    qint64 runningPid = 0;
    // The MD5 this process was installed for when a replacement started it (ReplacedDigestOfThisStart),
    // empty otherwise.
    QString replacedDigest;
    // Status texts with their level, and the download's progress.
    std::function<void(TStatusLevel level, const QString& text)> status;
    std::function<void(qint64 total, qint64 done)> progress;
    std::chrono::milliseconds transferTimeout{30000};
    // Where share pages and albums lead.
    TUpdateServices services = DeployedUpdateServices();
};

// The environment variable through which a replacement tells the new launcher which digest it installed.
inline constexpr char kReplacedDigestVariable[] = "VRENN_LAUNCHER_REPLACED_MD5";
// Its value in this process, empty when this process was not started by a replacement.
QString ReplacedDigestOfThisStart();

// The digests the new launcher file must have before it is installed.
std::vector<TExpectedDigest> LauncherDigests(const TLauncherUpdateSettings& settings);

// Whether the running executable differs from the published digest; letter case does not count, since
// operators write digests either way. An unreadable executable is not replaced.
bool LauncherNeedsUpdate(const QString& runningExe, const QString& md5);

// True when the replacement is in place and the application must end now. Blocks until the download has
// ended (its transfers wait in local event loops), so it belongs on a worker thread. Any failure leaves
// the running launcher as it is, with a failure status, and answers false.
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
// command text) waits for the old process and then starts it, telling it `installedDigest` through
// kReplacedDigestVariable. Answers why not, empty when done.
QString ReplaceLauncher(const QString& runningExe, const QString& oldCopy, const QString& newLauncher,
                        const TLauncherFiles& files, qint64 runningPid, const QString& installedDigest = {});
