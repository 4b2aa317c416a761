#include "core/LauncherSelfUpdate.h"

#include "directory/ServerInfo.h"
#include "update/LauncherUpdate.h"

#include <QCoreApplication>

bool CheckLauncherSelfUpdate(const TServerInfo& serverInfo, const QString& homePath,
                             const std::function<void(int kind, const QString& text)>& printStatus,
                             const std::function<void(qint64 total, qint64 done)>& progress)
{
    TLauncherUpdateSettings settings;
    settings.url = serverInfo.LoginVerURL;
    settings.file = serverInfo.LoginVerFile;
    settings.md5 = serverInfo.LoginVerMD5;
    settings.zip = serverInfo.LoginVerZip;
    settings.kind = serverInfo.LoginVerKind;
    settings.homePath = homePath;
    settings.runningExe = QCoreApplication::applicationFilePath();
    settings.runningPid = QCoreApplication::applicationPid();
    settings.replacedDigest = ReplacedDigestOfThisStart();
    settings.status = printStatus;
    settings.progress = progress;
    return CheckLauncherUpdate(settings);
}
