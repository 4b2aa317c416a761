#include "update/LauncherUpdate.h"

#include "net/FileDownload.h"
#include "net/QtDebugLog.h"
#include "support/Digests.h"
#include "update/ArchiveEntryPath.h"
#include "update/ArchiveExtractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 kLauncherMaxBytes = 1LL * 1024 * 1024 * 1024;

// Waits until the old launcher has ended (it holds the single-instance lock until then), then becomes
// the new one. The paths come as arguments $1 (process) and $2 (program), never as part of this text.
constexpr char kStartAfterExit[] = "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; cd \"$3\" && exec \"$2\"";

void Status(const TLauncherUpdateSettings& settings, const QString& text)
{
    if (settings.status) {
        settings.status(text);
    }
}

// The download of the new launcher. Kept to this one function, so that the update tool of the game files
// can take its place.
bool FetchLauncher(const TLauncherUpdateSettings& settings, TLauncherFiles& files)
{
    const ConfinedEntryPath name = ConfineEntryPath(settings.file);
    if (!name.refusal.isEmpty() || name.relative.isEmpty()) {
        DebugLogText(QStringLiteral("登陆器文件名不可用 ") + settings.file);
        return false;
    }
    DownloadRequest request;
    request.http.url = settings.url;
    request.http.maxBytes = kLauncherMaxBytes;
    request.http.transferTimeout = settings.transferTimeout;
    request.http.progress = settings.progress;
    request.http.userAgent = "Mozilla/5.0 (Windows NT 5.1; rv:8.0) Gecko/20100101 Firefox/8.0";
    // Beside its destination, so that the final step is a rename within one file system. The names are fixed:
    // what a launcher killed on the way left there is taken over (the download) or cleared (the unpack folder)
    // by the next check.
    request.target = settings.homePath + QStringLiteral(".launcher-update.download");
    request.resume = false;
    const QString extractDir = settings.homePath + QStringLiteral(".launcher-update/");
    QDir(extractDir).removeRecursively();
    QNetworkAccessManager network;
    const DownloadResult result = DownloadFile(network, request);
    if (!result.ok || result.size == 0) {
        DebugLogText(QStringLiteral("登陆器下载失败 ") + result.error);
        QFile::remove(request.target);
        return false;
    }
    if (!settings.zip) {
        files.sources = QStringList{request.target};
        files.destinations = QStringList{settings.homePath + name.relative};
        return true;
    }
    files.extractDir = extractDir;
    const ArchiveResult unpacked = ExtractArchive(request.target, files.extractDir);
    QFile::remove(request.target);
    if (!unpacked.ok) {
        QDir(files.extractDir).removeRecursively();
        return false;
    }
    for (const QString& file : unpacked.files) {
        files.sources << files.extractDir + file;
        files.destinations << settings.homePath + file;
    }
    return true;
}

bool SamePath(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

bool LauncherNeedsUpdate(const QString& runningExe, const QString& md5)
{
    try {
        const QString actual = QString::fromStdString(MD5OfFile(QFile::encodeName(runningExe).toStdString()));
        return actual.compare(md5.trimmed(), Qt::CaseInsensitive) != 0;
    } catch (const std::runtime_error& error) {
        DebugLogText(QStringLiteral("登陆器校验失败 ") + QString::fromUtf8(error.what()));
        return false;
    }
}

QString ReplaceLauncher(const QString& runningExe, const QString& oldCopy, const QString& newLauncher,
                        const TLauncherFiles& files, qint64 runningPid)
{
    // The new launcher goes in last: until it is in place the next start still finds the old one's digest
    // and fetches the whole update again, so that a launcher killed half-way never keeps a mix of old files.
    std::vector<qsizetype> order;
    for (qsizetype i = 0; i < files.sources.size() && i < files.destinations.size(); ++i) {
        order.push_back(i);
    }
    std::stable_partition(order.begin(), order.end(),
                          [&](qsizetype i) { return !SamePath(files.destinations[i], newLauncher); });
    for (const qsizetype i : order) {
        const QString& destination = files.destinations[i];
        QDir().mkpath(QFileInfo(destination).absolutePath());
        if (SamePath(destination, newLauncher)) {
            QFile::setPermissions(files.sources[i], QFile::permissions(files.sources[i]) | QFile::ExeOwner |
                                                        QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther);
        }
        if (std::rename(QFile::encodeName(files.sources[i]).constData(), QFile::encodeName(destination).constData()) !=
            0) {
            return QStringLiteral("cannot move %1 over %2").arg(files.sources[i], destination);
        }
    }
    for (const QString& old : {runningExe, oldCopy}) {
        if (!old.isEmpty() && !SamePath(old, newLauncher) &&
            std::none_of(files.destinations.begin(), files.destinations.end(),
                         [&old](const QString& destination) { return SamePath(old, destination); })) {
            QFile::remove(old);
        }
    }
    if (!files.extractDir.isEmpty()) {
        QDir(files.extractDir).removeRecursively();
    }
    const QString folder = QFileInfo(newLauncher).absolutePath();
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QString::fromLatin1(kStartAfterExit), QStringLiteral("sh"),
                                  QString::number(runningPid), QFileInfo(newLauncher).absoluteFilePath(), folder},
                                 folder)) {
        return QStringLiteral("cannot start the new launcher ") + newLauncher;
    }
    return {};
}

bool CheckLauncherUpdate(const TLauncherUpdateSettings& settings)
{
    if (settings.url.isEmpty()) {
        return false;
    }
    Status(settings, QStringLiteral("检查登陆器版本..."));
    if (!LauncherNeedsUpdate(settings.runningExe, settings.md5)) {
        return false;
    }
    Status(settings, QStringLiteral("开始下载登陆器..."));
    TLauncherFiles files;
    if (!FetchLauncher(settings, files)) {
        return false;
    }
    Status(settings, QStringLiteral("登陆器更新完成，请重新打开登陆器"));
    const QString newLauncher = settings.homePath + ConfineEntryPath(settings.file).relative;
    const QString oldCopy = settings.homePath + QFileInfo(settings.runningExe).fileName();
    const QString error = ReplaceLauncher(settings.runningExe, oldCopy, newLauncher, files, settings.runningPid);
    if (!error.isEmpty()) {
        DebugLogText(QStringLiteral("登陆器替换失败 ") + error);
        for (const QString& source : files.sources) {
            QFile::remove(source);
        }
        if (!files.extractDir.isEmpty()) {
            QDir(files.extractDir).removeRecursively();
        }
        return false;
    }
    return true;
}
