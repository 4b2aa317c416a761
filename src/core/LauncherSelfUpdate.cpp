/*
 * Collects the launcher entries of the server information and the path, process id and replaced
 * digest of the running program into one settings value.
 */
#include "core/LauncherSelfUpdate.h"

#include "directory/ServerInfo.h"

#include <QCoreApplication>

TLauncherUpdateSettings LauncherUpdateSettingsOf(const TServerInfo& serverInfo, const QString& homePath)
{
    TLauncherUpdateSettings settings;
    settings.url = serverInfo.LoginVerURL;
    settings.file = serverInfo.LoginVerFile;
    settings.md5 = serverInfo.LoginVerMD5;
    settings.sha256 = serverInfo.LoginVerSha256;
    settings.zip = serverInfo.LoginVerZip;
    settings.kind = serverInfo.LoginVerKind;
    settings.homePath = homePath;
    // Qt knows this path only once the application object exists.
    settings.runningExe = QCoreApplication::applicationFilePath();
    settings.runningPid = QCoreApplication::applicationPid();
    settings.replacedDigest = ReplacedDigestOfThisStart();
    return settings;
}
