#pragma once

#include <QString>
#include <QStringList>

// The game folder and the files the launcher looks at in it.

// The registry key and the value name ("Path" + channel) under which the game folder is remembered, so
// that launchers of different channels keep separate game folders.
inline const QString kGameFolderKey = QStringLiteral("\\SOFTWARE\\REZudevo\\ExePath");
QString GameFolderValueName(int channel);

// The folder with the path delimiter at its end (unchanged when it has one; empty stays empty).
QString WithTrailingDelimiter(const QString& folder);

// Whether the folder (with its trailing delimiter) holds the game client: the folders "mod_launcher" and
// "mod_tzmr" and the file "libcocos2d.dll".
bool IsGameClientFolder(const QString& folder);

// The full paths of the files (not folders) matching a mask made of a folder and a name pattern such as
// "*.exe", in the order the file system gives them; empty when the folder does not exist. The pattern
// ignores letter case: game files come from Windows.
QStringList ListFiles(const QString& mask);

// The texts of a program file's version information; empty when it has none (or is damaged).
QString GetFileDescription(const QString& path);
QString GetFileVersionText(const QString& path);

// Compares two dotted version texts part by part as decimal integers (a part that is not one counts as
// -1): 1 when the first is greater, -1 when smaller, 0 when equal, -2 when the numbers of parts differ.
int CompareVersions(const QString& first, const QString& second);
