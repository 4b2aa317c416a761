#pragma once

#include <QString>

// A relative path from outside (an update entry's folder or file name, an archive entry) read as a path
// below one folder, which it must not leave.
struct ConfinedPath
{
    // The path with "/" separators and no empty or "." components; empty for the folder itself.
    QString relative;
    // Why the path is refused (for the log); empty when it is accepted.
    QString refusal;
};

// Backslashes count as separators. An absolute path, a drive letter, a ".." component or a NUL character
// is refused.
ConfinedPath ConfineRelativePath(const QString& path);
