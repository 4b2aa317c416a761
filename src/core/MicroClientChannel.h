#pragma once

#include "core/MicroClients.h"
#include "game/DownLoaderManager.h"

#include <QString>

#include <functional>

class TServerInfo;

// The launcher's own micro-client channel behind the controller's view of it. When it starts listening
// with micro-client mode on (EnabledMini and a MiniURL), its clients are served from the resource
// description at MiniURL into the game folder.
class TMicroClientChannel : public IMicroClients
{
public:
    // The server directory is read, and the game folder asked, when the channel starts listening.
    TMicroClientChannel(const TServerInfo& serverInfo, std::function<QString()> gameFolder,
                        TDownLoaderOptions options = {});

    bool StartListening() override;
    bool IsListening() const override { return manager_.IsListening(); }
    int Port() const override { return manager_.Port(); }
    bool ServesResources() const override { return servesResources_; }
    int ConnectedClientCount() const override { return manager_.ConnectionCount(); }
    // Kind 0, a sped-up clock, and kind 1, a cheat program, go out as their notice codes.
    void ForwardAntiCheatReport(int kind) override;

    TDownLoaderManager& Manager() { return manager_; }

private:
    const TServerInfo& serverInfo_;
    std::function<QString()> gameFolder_;
    TDownLoaderManager manager_;
    bool servesResources_ = false;
};
