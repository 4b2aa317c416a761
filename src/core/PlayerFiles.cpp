/*
 * Builds the paths of the launcher's per-title files and directs the log to one of them.
 * PlayerFilePath signals failure with an empty path, which StartPlayerLogFile must test before it
 * opens anything.
 */
#include "core/PlayerFiles.h"

#include "net/QtDebugLog.h"
#include "platform/DebugLog.h"
#include "platform/Folders.h"
#include "platform/LogFile.h"

#include <QFileInfo>

#include <stdexcept>

QString PlayerFilePath(const QString& title, const QString& extension)
{
    std::string folder;
    try {
        folder = platform::StateFolder();
    } catch (const std::runtime_error& error) {
        DebugLog(std::string("无法使用用户状态目录: ") + error.what());
        return {};
    }
    // Only the title is cleaned: "A/B" with ".log" gives "A_B.log". The folder is joined without a
    // separator, so it has to end in one already.
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QString::fromStdString(folder) + name + extension;
}

void StartPlayerLogFile(const QString& title)
{
    // A launcher whose record cannot be read has no title, and that is when its log is needed most.
    const QString name =
        title.isEmpty() ? QFileInfo(QString::fromStdString(platform::ExecutablePath())).completeBaseName() : title;
    const QString path = PlayerFilePath(name, QStringLiteral(".log"));
    // PlayerFilePath has already logged the reason, so nothing more is logged here.
    if (path.isEmpty()) {
        platform::StopLogFile();
        return;
    }
    std::string error;
    if (!platform::StartLogFile(path.toStdString(), error)) {
        DebugLog("无法写日志文件: " + error);
        return;
    }
    DebugLogText(QStringLiteral("日志文件 ") + path);
}
