#pragma once

#include "core/ClientSettings.h"

#include <QString>

// The settings file: an INI file named after the launcher title, with one section "客户端", written in the
// system's ANSI code page as earlier launchers wrote it, so that a file they left behind is read and kept.
//
// It lives in the user's state folder (core/PlayerFiles.h), readable by the user alone. Earlier launchers
// kept it in the temporary folder, which on Linux is wiped at boot and shared with every user: a file the
// user left there is taken over once (and removed there), one of another user is never read.

// The state folder + title + ".ini"; empty when there is no state folder (logged).
QString SettingsFilePath(const QString& title);

// Reads the keys that exist into the settings; a missing key leaves its setting unchanged. Without a
// readable file of the user's own nothing changes (false). Logs which file was read. When the file is
// missing, one of the same name in the temporary folder that belongs to the user is moved here first.
bool LoadSettingsFile(const QString& path, TClientSettings& settings);

// Writes all seven keys, replacing the file in one step, readable and writable by the user alone. False
// (and a log line) when the file cannot be written.
bool SaveSettingsFile(const QString& path, const TClientSettings& settings);
