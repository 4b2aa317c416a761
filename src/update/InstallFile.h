#pragma once

#include <QString>

// Installs a copy of `source` as `target`: the bytes go to a file beside the target (InstallStagingPath),
// reach the disk, and that file is then renamed over the target, so that a launcher killed at any moment
// leaves the old target or the new one, never a torn one. Missing folders of the target are created. Throws
// TUpdateError naming the file and the reason; the old target is then as it was.
void InstallFile(const QString& source, const QString& target);

// Where the copy is written before the rename: "<target>.install".
QString InstallStagingPath(const QString& target);
