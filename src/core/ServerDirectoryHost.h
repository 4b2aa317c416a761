#pragma once

#include "core/ClientDisplayOptions.h"
#include "support/StatusKind.h"

#include <QString>

class TServerInfo;

// What the server list retrieval needs from the controller. Called on the window's thread only.
class IServerDirectoryHost
{
public:
    // The window's status line.
    virtual void PrintStatus(int kind, const QString& text) = 0;
    // Reads the settings file again; its values win over the server list's display defaults.
    virtual void LoadSetting() = 0;
    // Shows ServerInfo().ServerList in the server tree.
    virtual void FillServerTree() = 0;
    virtual TServerInfo& ServerInfo() = 0;
    virtual ClientDisplayOptions& DisplayOptions() = 0;

protected:
    virtual ~IServerDirectoryHost() = default;
};
