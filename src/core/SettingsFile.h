#pragma once

#include "core/ClientSettings.h"

#include <QString>

// The settings file: an INI file in the user's temporary folder named after the launcher title, with one
// section "客户端", written in the system's ANSI code page as earlier launchers wrote it, so that a file
// they left behind is read and kept.

// The user's temporary folder + title + ".ini".
QString SettingsFilePath(const QString& title);

// Reads the keys that exist into the settings; a missing key leaves its setting unchanged. Without a
// readable file nothing changes (false). Logs which file was read.
bool LoadSettingsFile(const QString& path, TClientSettings& settings);

// Writes all seven keys. False (and a log line) when the file cannot be written.
bool SaveSettingsFile(const QString& path, const TClientSettings& settings);
