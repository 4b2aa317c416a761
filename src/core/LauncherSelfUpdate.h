#pragma once

#include <QString>

#include <functional>

class TServerInfo;

// The launcher check of the start-up sequence: the launcher settings (LoginVerURL, LoginVerFile,
// LoginVerMD5, LoginVerZip, LoginVerKind) against this running executable in the launcher folder `homePath`
// (uHomePath). True when the replacement is in place and the application must end now. `printStatus` takes
// a statuskind and a text.
bool CheckLauncherSelfUpdate(const TServerInfo& serverInfo, const QString& homePath,
                             const std::function<void(int kind, const QString& text)>& printStatus,
                             const std::function<void(qint64 total, qint64 done)>& progress = {});
