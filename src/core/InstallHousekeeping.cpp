#include "core/InstallHousekeeping.h"

#include "core/GameFolder.h"
#include "core/LauncherRuntime.h"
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

bool CopyFileOver(const QString& source, const QString& target, QString* error, TCopyWatch* watch)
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
    QTemporaryFile output(target + QStringLiteral(".XXXXXX.part"));
    if (!output.open()) {
        return fail(output.errorString());
    }
    while (!input.atEnd()) {
        // The temporary file goes with `output`: a stopped copy leaves nothing behind.
        if (watch != nullptr && watch->Stopped()) {
            return fail(QStringLiteral("已停止"));
        }
        const QByteArray chunk = input.read(1 << 20);
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            return fail(input.errorString());
        }
        if (output.write(chunk) != chunk.size()) {
            return fail(output.errorString());
        }
        if (watch != nullptr) {
            watch->Placed(chunk.size());
        }
    }
    if (!output.flush() || !platform::FlushToDisk(output.handle()) || !output.setPermissions(input.permissions())) {
        return fail(output.errorString());
    }
    output.close();
    try {
        platform::RenameOver(output.fileName().toStdString(), target.toStdString());
    } catch (const std::runtime_error& reason) {
        return fail(QString::fromStdString(reason.what()));
    }
    output.setAutoRemove(false);
    return true;
}

TCopyOutcome CopyLauncherIntoGameFolder(const QString& gameFolder, const TLauncherFile& launcher,
                                        const QString& launcherFileName, TCopyWatch* watch)
{
    TCopyWatch unwatched;
    TCopyWatch& copyWatch = watch != nullptr ? *watch : unwatched;
    DebugLogText(QStringLiteral("当前登陆器版本信息 ") + launcher.Version);
    const QString target = gameFolder + launcherFileName;
    bool renew = true;
    if (QFileInfo::exists(target)) {
        const QString description = GetFileDescription(target);
        const QString version = GetFileVersionText(target);
        const int comparison = CompareVersions(launcher.Version, version);
        DebugLogText(QStringLiteral("登陆器文件信息 %1 %2 %3").arg(description, version, QString::number(comparison)));
        renew = description != kLauncherDescription || comparison == 1;
        DebugLogText(renew ? QStringLiteral("更新登陆器文件") : QStringLiteral("无需更新登陆器文件"));
    } else {
        DebugLogText(QStringLiteral("复制登陆器文件"));
    }
    // A new copy runs with the run-time it came with; a copy that stays gets what it lacks (a first start
    // of an older launcher).
    const QStringList runtime = LauncherRuntimeToPlace(launcher.Folder, gameFolder, renew);
    if (renew) {
        copyWatch.Expect(QFileInfo(launcher.Path).size());
    }
    const TRuntimePlacement placement = CopyLauncherRuntime(launcher.Folder, gameFolder, runtime, copyWatch);
    if (placement.stopped) {
        return TCopyOutcome::Stopped;
    }
    TCopyOutcome outcome = placement.failed > 0 ? TCopyOutcome::Failed : TCopyOutcome::Done;
    if (!renew) {
        return outcome;
    }
    copyWatch.ByteCopyBegins();
    QString error;
    if (!CopyFileOver(launcher.Path, target, &error, &copyWatch)) {
        if (copyWatch.Stopped()) {
            return TCopyOutcome::Stopped;
        }
        DebugLogText(QStringLiteral("复制登陆器文件失败 %1: %2").arg(target, error));
        return TCopyOutcome::Failed;
    }
    return outcome;
}

void EnsureGameProgram(const QString& gameFolder, TCopyWatch* watch)
{
    const QString gameProgram = gameFolder + kGameProgram;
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
        if (watch != nullptr) {
            watch->Expect(QFileInfo(file).size());
        }
        QString error;
        if (CopyFileOver(file, gameProgram, &error, watch)) {
            DebugLogText(QStringLiteral("备份游戏主程序  %1 复制到 %2").arg(file, gameProgram));
        } else {
            DebugLogText(QStringLiteral("备份游戏主程序失败 %1: %2").arg(gameProgram, error));
        }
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
