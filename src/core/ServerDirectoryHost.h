#pragma once

#include "core/ClientDisplayOptions.h"

class TServerInfo;

// What the server list retrieval needs from the controller besides the status line. Called on the
// window's thread only.
class IServerDirectoryHost
{
public:
    // Reads the settings file again; its values win over the server list's display defaults.
    virtual void LoadSetting() = 0;
    // Shows ServerInfo().ServerList in the server tree.
    virtual void FillServerTree() = 0;
    virtual TServerInfo& ServerInfo() = 0;
    virtual ClientDisplayOptions& DisplayOptions() = 0;

protected:
    virtual ~IServerDirectoryHost() = default;
};
