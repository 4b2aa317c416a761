#include "core/LauncherRuntime.h"

#include "core/InstallHousekeeping.h"
#include "net/QtDebugLog.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

const QString kRuntimeList = QStringLiteral("launcher-runtime.txt");
// A list bigger than this is not one the bundle tool wrote.
constexpr qint64 kMaxListBytes = 1 << 20;

bool StaysInside(const QString& relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QLatin1Char('\\'))) {
        return false;
    }
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral("..")) {
            return false;
        }
    }
    return true;
}

// Hard-links the source beside the target and renames the link over it.
bool LinkOver(const QString& source, const QString& target)
{
    const QString part = target + QStringLiteral(".link.part");
    std::error_code error;
    std::filesystem::remove(part.toStdString(), error);
    std::filesystem::create_hard_link(source.toStdString(), part.toStdString(), error);
    if (error) {
        return false;
    }
    try {
        platform::RenameOver(part.toStdString(), target.toStdString());
    } catch (const std::runtime_error&) {
        std::filesystem::remove(part.toStdString(), error);
        return false;
    }
    return true;
}

} // namespace

QStringList LauncherRuntimeFiles(const QString& launcherFolder)
{
    const QDir folder(launcherFolder);
    QStringList files;
    QFile list(folder.filePath(kRuntimeList));
    if (list.exists()) {
        if (list.size() > kMaxListBytes || !list.open(QIODevice::ReadOnly)) {
            DebugLogText(QStringLiteral("运行库清单无法读取 ") + list.fileName());
        } else {
            for (const QByteArray& line : list.readAll().split('\n')) {
                const QString relative = QString::fromUtf8(line).trimmed();
                if (relative.isEmpty()) {
                    continue;
                }
                if (!StaysInside(relative)) {
                    DebugLogText(QStringLiteral("运行库清单中的路径不在登陆器目录内, 已忽略: ") + relative);
                    continue;
                }
                files.append(relative);
            }
        }
    }
    // Without a list (a release folder rather than a bundle) the page's own files still go along.
    for (const QString& beside :
         {QStringLiteral(LAUNCHER_WEBVIEW_MODULE_NAME), QStringLiteral(LAUNCHER_WEBPAGE_PROGRAM_NAME)}) {
        if (!files.contains(beside) && QFileInfo(folder.filePath(beside)).isFile()) {
            files.append(beside);
        }
    }
    return files;
}

void CopyLauncherRuntime(const QString& launcherFolder, const QString& gameFolder, bool replace)
{
    const QDir from(launcherFolder);
    const QDir to(gameFolder);
    if (QFileInfo(from.absolutePath()).canonicalFilePath() == QFileInfo(to.absolutePath()).canonicalFilePath()) {
        return;
    }
    int placed = 0;
    int failed = 0;
    for (const QString& relative : LauncherRuntimeFiles(launcherFolder)) {
        const QString source = from.filePath(relative);
        const QString target = to.filePath(relative);
        if (!replace && QFileInfo::exists(target)) {
            continue;
        }
        if (!QFileInfo(source).isFile()) {
            DebugLogText(QStringLiteral("复制登陆器运行库失败 %1: 不存在").arg(source));
            ++failed;
            continue;
        }
        QString error;
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            error = QStringLiteral("无法创建目录");
        } else if (LinkOver(source, target) || CopyFileOver(source, target, &error)) {
            ++placed;
            continue;
        }
        DebugLogText(QStringLiteral("复制登陆器运行库失败 %1: %2").arg(target, error));
        ++failed;
    }
    if (placed > 0 || failed > 0) {
        DebugLogText(QStringLiteral("复制登陆器运行库 %1 个文件, %2 个失败 %3")
                         .arg(QString::number(placed), QString::number(failed), gameFolder));
    }
}
