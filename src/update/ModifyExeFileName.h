#pragma once

#include <QString>

#include <functional>

// The description in a file's version information ("游戏登陆器" for a launcher), empty when it has none.
using FileDescriptionReader = std::function<QString(const QString& path)>;

// After a package is unpacked into the game folder: every launcher among the folder's files gets a name
// that survives the players' 8-bit code page, so that older tools that pass names through it find it.
void ModifyExeFileName(const QString& folder, const FileDescriptionReader& description);
