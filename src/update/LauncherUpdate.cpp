#include "update/LauncherUpdate.h"

#include "net/QtDebugLog.h"
#include "support/Digests.h"
#include "support/StatusKind.h"
#include "update/ArchiveEntryPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 kLauncherMaxBytes = 1LL * 1024 * 1024 * 1024;

// Waits until the old launcher has ended (it holds the single-instance lock until then), then becomes
// the new one. The paths and the digest come as arguments ($1 process, $2 program, $3 folder, $4 digest),
// never as part of this text; %1 is the variable's name.
constexpr char kStartAfterExit[] =
    "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; cd \"$3\" && export %1=\"$4\" && exec \"$2\"";

void Status(const TLauncherUpdateSettings& settings, TStatusLevel kind, const QString& text)
{
    if (settings.status) {
        settings.status(kind, text);
    }
}

// Downloads and unpacks in a folder of fixed name beside the destinations, so that the final step is a
// rename within one file system; every check clears what a launcher killed on the way left there.
QString StagingFolder(const QString& homePath)
{
    return homePath + QStringLiteral(".launcher-update/");
}

// Fetches the new launcher with the update tool of its kind into the staging folder and checks it. Answers
// the failure status, empty when `files` are ready to go in place.
QString FetchLauncher(const TLauncherUpdateSettings& settings, TLauncherFiles& files)
{
    const ConfinedEntryPath name = ConfineEntryPath(settings.file);
    if (!name.refusal.isEmpty() || name.relative.isEmpty()) {
        DebugLogText(QStringLiteral("登陆器文件名不可用 ") + settings.file);
        return QStringLiteral("登陆器更新失败：文件名不可用");
    }
    TUpdateItem item(nullptr);
    item.Url = settings.url;
    item.Zip = settings.zip;
    item.DownKind = settings.kind;
    item.Path = QStringLiteral("\\");
    item.FileName = name.relative;
    item.Sha256 = settings.sha256;
    // Left empty: the digests are checked below, the same way for every kind and for archives, with a
    // failure text of their own.
    std::unique_ptr<TUpdateTool> tool = TUpdateTool::CreateTool(item, StagingFolder(settings.homePath));
    if (!tool) {
        DebugLogText(QStringLiteral("登陆器下载方式不可用 %1").arg(static_cast<int>(settings.kind)));
        return QStringLiteral("登陆器下载失败");
    }
    tool->BaseDir = settings.homePath;
    tool->Limits.transferTimeout = settings.transferTimeout;
    tool->Limits.maxFileBytes = kLauncherMaxBytes;
    tool->Services = settings.services;
    tool->RequireSha256 = settings.requireSha256;
    if (const TrustRefusal refusal = tool->Sha256Refusal(); refusal != TrustRefusal::None) {
        tool->Refuse(refusal, QStringLiteral("LoginVerSha256 ") + settings.sha256);
        return tool->RefusalStatusText();
    }
    // The staging folder goes as a whole; a plain download is renamed from there into place.
    tool->DeleteTempOnFree = false;
    tool->OnStatus = [&settings](const TUpdateItem&, const QString& text) {
        Status(settings, TStatusLevel::Normal, text);
    };
    tool->OnProgress = [&settings](const TUpdateItem&, qint64 total, qint64 done) {
        if (settings.progress) {
            settings.progress(total, done);
        }
    };
    tool->Prepare();
    if (!tool->Download() || !tool->Downloaded) {
        DebugLogText(QStringLiteral("登陆器下载失败 ") + settings.url);
        return tool->Refusal != TrustRefusal::None ? tool->RefusalStatusText() : QStringLiteral("登陆器下载失败");
    }
    const QStringList unpacked = tool->UnpackFiles();
    QString launcherFile = tool->TempFile;
    if (settings.zip) {
        if (unpacked.isEmpty()) {
            DebugLogText(QStringLiteral("登陆器压缩包无法解压 ") + settings.url);
            return QStringLiteral("登陆器更新失败：压缩包无法解压");
        }
        // An archive without the launcher would take the running one away and start nothing.
        if (!tool->ArchiveFiles.contains(name.relative)) {
            DebugLogText(QStringLiteral("登陆器压缩包中没有 ") + name.relative);
            return QStringLiteral("登陆器更新失败：压缩包中没有 ") + name.relative;
        }
        launcherFile = tool->ExtractDir + name.relative;
        files.extractDir = tool->ExtractDir;
        files.sources = unpacked;
        for (const QString& file : std::as_const(tool->ArchiveFiles)) {
            files.destinations << settings.homePath + file;
        }
    } else {
        files.sources = QStringList{tool->TempFile};
        files.destinations = QStringList{settings.homePath + name.relative};
    }
    const QString mismatch = FileDigestMismatch(launcherFile, LauncherDigests(settings));
    if (!mismatch.isEmpty()) {
        DebugLogText(QStringLiteral("登陆器校验失败，未更新 ") + mismatch);
        return QStringLiteral("登陆器校验失败，未更新");
    }
    return {};
}

bool SamePath(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

QString ReplacedDigestOfThisStart()
{
    return qEnvironmentVariable(kReplacedDigestVariable);
}

std::vector<TExpectedDigest> LauncherDigests(const TLauncherUpdateSettings& settings)
{
    return {{QCryptographicHash::Md5, QStringLiteral("LoginVerMD5"), settings.md5}};
}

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
                        const TLauncherFiles& files, qint64 runningPid, const QString& installedDigest)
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
                                 {QStringLiteral("-c"),
                                  QString::fromLatin1(kStartAfterExit).arg(QLatin1StringView(kReplacedDigestVariable)),
                                  QStringLiteral("sh"), QString::number(runningPid),
                                  QFileInfo(newLauncher).absoluteFilePath(), folder, installedDigest},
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
    Status(settings, TStatusLevel::Normal, QStringLiteral("检查登陆器版本..."));
    // Without a digest nothing could vouch for a download: every start would fetch one only to refuse it.
    if (!IsHexDigest(settings.md5, QCryptographicHash::Md5)) {
        DebugLogText(QStringLiteral("LoginVerMD5 不是 MD5 摘要，不更新登陆器: ") + settings.md5);
        return false;
    }
    if (!LauncherNeedsUpdate(settings.runningExe, settings.md5)) {
        return false;
    }
    // The update that started this process was checked against this very digest, yet the launcher running
    // now differs: fetching it again would only replace and restart once more, without end.
    if (!settings.replacedDigest.isEmpty() &&
        settings.replacedDigest.trimmed().compare(settings.md5.trimmed(), Qt::CaseInsensitive) == 0) {
        DebugLogText(QStringLiteral("登陆器刚由摘要 %1 的更新替换，运行的登陆器 %2 仍与之不符，本次不再下载")
                         .arg(settings.md5.trimmed(), settings.runningExe));
        return false;
    }
    Status(settings, TStatusLevel::Normal, QStringLiteral("开始下载登陆器..."));
    const QString staging = StagingFolder(settings.homePath);
    QDir(staging).removeRecursively();
    // Removed whatever happens; after a replacement it holds nothing more.
    struct RemoveFolder
    {
        QString folder;
        ~RemoveFolder() { QDir(folder).removeRecursively(); }
    } cleanup{staging};
    try {
        TLauncherFiles files;
        const QString failure = FetchLauncher(settings, files);
        if (!failure.isEmpty()) {
            Status(settings, TStatusLevel::Error, failure);
            return false;
        }
        const QString newLauncher = settings.homePath + ConfineEntryPath(settings.file).relative;
        const QString oldCopy = settings.homePath + QFileInfo(settings.runningExe).fileName();
        const QString error = ReplaceLauncher(settings.runningExe, oldCopy, newLauncher, files, settings.runningPid,
                                              settings.md5.trimmed());
        if (!error.isEmpty()) {
            DebugLogText(QStringLiteral("登陆器替换失败 ") + error);
            Status(settings, TStatusLevel::Error, QStringLiteral("登陆器替换失败"));
            return false;
        }
    } catch (const std::exception& error) {
        DebugLogText(QStringLiteral("登陆器更新异常 ") + QString::fromUtf8(error.what()));
        Status(settings, TStatusLevel::Error, QStringLiteral("登陆器更新失败"));
        return false;
    }
    Status(settings, TStatusLevel::Normal, QStringLiteral("登陆器更新完成，请重新打开登陆器"));
    return true;
}
