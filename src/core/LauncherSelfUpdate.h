#pragma once

#include "update/LauncherUpdate.h"

#include <QString>

class TServerInfo;

// The launcher check of the start-up sequence: the launcher settings (LoginVerURL, LoginVerFile,
// LoginVerMD5, LoginVerZip, LoginVerKind) against this running executable in the launcher folder `homePath`
// (uHomePath).
// Made on the window's thread, so that the check itself can run on a worker without the model.
TLauncherUpdateSettings LauncherUpdateSettingsOf(const TServerInfo& serverInfo, const QString& homePath);
