#pragma once

#include <QJsonObject>

class TServerInfo;

// The "launcher" member of the mod information: the operator's launcher settings (update list, launcher
// update, micro-client switch and address, client limits, shortcut flag, display defaults), under the
// model's own property names. Applied after the mod information has been read. A member whose name is
// unknown or whose value has the wrong type is logged by name and skipped; the others still apply.
void ApplyLauncherSettings(const QJsonObject& launcher, TServerInfo& info);
