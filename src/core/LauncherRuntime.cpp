/*
 * Works out which run-time files a launcher copy in the game folder needs and puts them there. The
 * list beside the launcher is filtered line by line, narrowed to what the game folder lacks unless
 * everything is to be replaced, and the resulting paths are then linked or copied one at a time.
 * One relative path serves under both folders, so subfolders carry over unchanged. Nothing is kept
 * between calls; a file that fails is logged and counted.
 */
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

// Judges the text alone, without touching the disk. "plugins/a.so" passes; "/a.so", "../a.so",
// "a//b.so" and "plugins/" do not, the last two because the split yields an empty part.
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

// Hard-links the source beside the target and renames the link over it. A target that is that file already
// stays: renaming a link over another link of the same file would do nothing and leave the link behind.
bool LinkOver(const QString& source, const QString& target)
{
    // A target that does not exist yet sets the error and compares as false, so the linking goes
    // ahead.
    std::error_code error;
    if (std::filesystem::equivalent(source.toStdString(), target.toStdString(), error)) {
        return true;
    }
    const QString part = target + QStringLiteral(".link.part");
    // A link left by an interrupted run would make create_hard_link fail, as it does not
    // overwrite.
    std::filesystem::remove(part.toStdString(), error);
    std::filesystem::create_hard_link(source.toStdString(), part.toStdString(), error);
    // Each call above resets the error, so this tests the hard link alone. False sends the caller
    // to the byte copy.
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

bool SameFolder(const QString& first, const QString& second)
{
    // Canonical paths resolve symbolic links, so two spellings of one folder compare equal. A
    // missing folder gives an empty path, which differs from that of an existing one.
    return QFileInfo(QDir(first).absolutePath()).canonicalFilePath() ==
           QFileInfo(QDir(second).absolutePath()).canonicalFilePath();
}

} // namespace

QStringList LauncherRuntimeFiles(const QString& launcherFolder)
{
    const QDir folder(launcherFolder);
    QStringList files;
    QFile list(folder.filePath(kRuntimeList));
    if (list.exists()) {
        // The size is tested before opening, so an oversized list is not loaded; the page's own
        // files are still looked for below.
        if (list.size() > kMaxListBytes || !list.open(QIODevice::ReadOnly)) {
            DebugLogText(QStringLiteral("运行库清单无法读取 ") + list.fileName());
        } else {
            for (const QByteArray& line : list.readAll().split('\n')) {
                // Trimming also drops the CR of a list with CR LF line ends.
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

QStringList LauncherRuntimeToPlace(const QString& launcherFolder, const QString& gameFolder, bool replace)
{
    if (SameFolder(launcherFolder, gameFolder)) {
        return {};
    }
    const QDir to(gameFolder);
    QStringList files;
    for (const QString& relative : LauncherRuntimeFiles(launcherFolder)) {
        // Presence alone counts: an existing file of different content stays unless replace is
        // set.
        if (replace || !QFileInfo::exists(to.filePath(relative))) {
            files.append(relative);
        }
    }
    return files;
}

TRuntimePlacement CopyLauncherRuntime(const QString& launcherFolder, const QString& gameFolder,
                                      const QStringList& files, TCopyWatch& watch)
{
    const QDir from(launcherFolder);
    const QDir to(gameFolder);
    for (const QString& relative : files) {
        // The sizes of all files are announced before the first is placed; a missing source adds
        // 0.
        watch.Expect(QFileInfo(from.filePath(relative)).size());
    }
    TRuntimePlacement result;
    for (const QString& relative : files) {
        if (watch.Stopped()) {
            result.stopped = true;
            break;
        }
        const QString source = from.filePath(relative);
        const QString target = to.filePath(relative);
        if (!QFileInfo(source).isFile()) {
            DebugLogText(QStringLiteral("复制登陆器运行库失败 %1: 不存在").arg(source));
            ++result.failed;
            continue;
        }
        QString error;
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            error = QStringLiteral("无法创建目录");
        } else if (LinkOver(source, target)) {
            // A link moves no bytes, so the full size is reported at once to keep step with the
            // announced total.
            watch.Placed(QFileInfo(source).size());
            ++result.placed;
            continue;
        } else {
            // Another file system (a game folder on another disk): the bytes themselves go over.
            watch.ByteCopyBegins();
            if (CopyFileOver(source, target, &error, &watch)) {
                ++result.placed;
                continue;
            }
            // A copy cut short by a stop counts as neither placed nor failed.
            if (watch.Stopped()) {
                result.stopped = true;
                break;
            }
        }
        DebugLogText(QStringLiteral("复制登陆器运行库失败 %1: %2").arg(target, error));
        ++result.failed;
    }
    if (result.stopped) {
        DebugLogText(QStringLiteral("复制登陆器运行库已停止 ") + gameFolder);
    } else if (result.placed > 0 || result.failed > 0) {
        DebugLogText(QStringLiteral("复制登陆器运行库 %1 个文件, %2 个失败 %3")
                         .arg(QString::number(result.placed), QString::number(result.failed), gameFolder));
    }
    return result;
}
