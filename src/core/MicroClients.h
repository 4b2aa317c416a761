#pragma once

// The launcher's side of the micro-client channel as the application controller sees it.
class IMicroClients
{
public:
    virtual ~IMicroClients() = default;
    // Game clients connected to the channel right now.
    virtual int ConnectedClientCount() const = 0;
    // Hands a report of the anti-cheat monitor on to the connected clients.
    virtual void ForwardAntiCheatReport(int kind) = 0;
};
