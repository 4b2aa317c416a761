#include "core/InstallHousekeeping.h"

#include "core/GameFolder.h"
#include "core/RegistryPath.h"
#include "net/QtDebugLog.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopShortcut.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <stdexcept>

namespace {

const QString kLauncherDescription = QStringLiteral("游戏登陆器");
const QString kGameModuleDescription = QStringLiteral("game Module");
const QString kGameProgram = QStringLiteral("Game.exe");

} // namespace

TLauncherFile TLauncherFile::Running()
{
    TLauncherFile launcher;
    launcher.Path = QString::fromStdString(platform::ExecutablePath());
    launcher.Folder = QString::fromStdString(platform::ExecutableFolder());
    launcher.FileName = QFileInfo(launcher.Path).fileName();
    launcher.Version = GetFileVersionText(launcher.Path);
    return launcher;
}

QString LauncherFileName(const QString& appName)
{
#ifdef _WIN32
    return appName + QStringLiteral(".exe");
#else
    return appName;
#endif
}

bool SettleGameFolder(TLauncherRun& run, const TLauncherFile& launcher)
{
    QString& g_sOrenPath = run.g_sOrenPath;
    const int channel = run.ExeInfo.nGMChannel;
    if (IsGameClientFolder(launcher.Folder)) {
        g_sOrenPath = launcher.Folder;
        DebugLogText(
            QStringLiteral("当前路径是游戏客户端 当前文件名(%1) 当前路径(%2)").arg(launcher.FileName, launcher.Folder));
        return true;
    }
    DebugLogText(
        QStringLiteral("当前路径不是游戏客户端 当前文件名(%1) 当前路径(%2)").arg(launcher.FileName, launcher.Folder));
    const QString valueName = GameFolderValueName(channel);
    ReadRegistryPath(1, kGameFolderKey, valueName, g_sOrenPath);
    // A remembered folder always ends in the delimiter; one written by hand may not.
    g_sOrenPath = WithTrailingDelimiter(g_sOrenPath);
    if (g_sOrenPath.isEmpty() || !QFileInfo(g_sOrenPath).isDir()) {
        DebugLogText(QStringLiteral("目录不存在 ") + g_sOrenPath);
        g_sOrenPath = WithTrailingDelimiter(launcher.Folder + QStringLiteral("GameClient") + QString::number(channel));
        QDir().mkpath(g_sOrenPath);
        DebugLogText(QStringLiteral("创建目录 ") + g_sOrenPath);
        WriteRegistryPath(1, kGameFolderKey, valueName, g_sOrenPath);
    }
    return false;
}

bool CopyFileOver(const QString& source, const QString& target, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        return fail(input.errorString());
    }
    // The temporary name extends the target's, so both lie in one folder and the rename need not
    // cross file systems. Until auto-remove is turned off, leaving the function deletes the
    // partial file.
    QTemporaryFile output(target + QStringLiteral(".XXXXXX.part"));
    if (!output.open()) {
        return fail(output.errorString());
    }
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(1 << 20);
        // read() gives an empty chunk at the end as well as on failure; only the error state tells
        // them apart.
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            return fail(input.errorString());
        }
        if (output.write(chunk) != chunk.size()) {
            return fail(output.errorString());
        }
    }
    // The order matters: Qt's buffer goes to the system, the system's to the disk, then the
    // permissions are set. All of it comes before the rename, so that the target's name is not
    // given to data still unwritten.
    if (!output.flush() || !platform::FlushToDisk(output.handle()) || !output.setPermissions(input.permissions())) {
        return fail(output.errorString());
    }
    // Closed before the rename, because Windows normally refuses to rename an open file.
    output.close();
    try {
        platform::RenameOver(output.fileName().toStdString(), target.toStdString());
    } catch (const std::runtime_error& reason) {
        return fail(QString::fromStdString(reason.what()));
    }
    output.setAutoRemove(false);
    return true;
}

void CopyLauncherIntoGameFolder(const TLauncherRun& run, const TLauncherFile& launcher, const QString& launcherFileName)
{
    DebugLogText(QStringLiteral("当前登陆器版本信息 ") + launcher.Version);
    const QString target = run.g_sOrenPath + launcherFileName;
    if (QFileInfo::exists(target)) {
        const QString description = GetFileDescription(target);
        const QString version = GetFileVersionText(target);
        const int comparison = CompareVersions(launcher.Version, version);
        DebugLogText(QStringLiteral("登陆器文件信息 %1 %2 %3").arg(description, version, QString::number(comparison)));
        if (description != kLauncherDescription || comparison == 1) {
            DebugLogText(QStringLiteral("更新登陆器文件"));
        } else {
            DebugLogText(QStringLiteral("无需更新登陆器文件"));
            return;
        }
    } else {
        DebugLogText(QStringLiteral("复制登陆器文件"));
    }
    QString error;
    if (!CopyFileOver(launcher.Path, target, &error)) {
        DebugLogText(QStringLiteral("复制登陆器文件失败 %1: %2").arg(target, error));
    }
}

void EnsureGameProgram(const QString& gameFolder)
{
    const QString gameProgram = gameFolder + kGameProgram;
    // A "Game.exe" with another description does not count and may be overwritten below.
    if (QFileInfo::exists(gameProgram) && GetFileDescription(gameProgram) == kGameModuleDescription) {
        return;
    }
    const QStringList files = ListFiles(gameFolder + QStringLiteral("*.exe"));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        const QString description = GetFileDescription(file);
        DebugLogText(QStringLiteral("%1  %2  %3  %4")
                         .arg(QString::number(i), description, GetFileVersionText(file), file.toLower()));
        if (description != kGameModuleDescription) {
            continue;
        }
        QString error;
        if (CopyFileOver(file, gameProgram, &error)) {
            DebugLogText(QStringLiteral("备份游戏主程序  %1 复制到 %2").arg(file, gameProgram));
        } else {
            DebugLogText(QStringLiteral("备份游戏主程序失败 %1: %2").arg(gameProgram, error));
        }
        // Ends at the first match even when the copy failed; later candidates are not tried.
        return;
    }
}

void CreateDesktopShortcut(const QString& targetFile, const QString& shownName, const QString& fileName)
{
    switch (
        platform::CreateDesktopShortcut(targetFile.toStdString(), shownName.toStdString(), fileName.toStdString())) {
    case platform::ShortcutResult::kCreated:
        DebugLogText(QStringLiteral("快捷方式已创建 ") + fileName);
        break;
    case platform::ShortcutResult::kAlreadyPresent:
        DebugLogText(QStringLiteral("快捷方式已存在 ") + fileName);
        break;
    case platform::ShortcutResult::kFailed:
        DebugLogText(QStringLiteral("无法创建快捷方式 ") + fileName);
        break;
    }
}
