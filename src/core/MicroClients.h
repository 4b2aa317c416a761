#pragma once

// The launcher's side of the micro-client channel (the local socket the game clients connect to) as the
// application controller sees it.
class IMicroClients
{
public:
    virtual ~IMicroClients() = default;
    // Starts listening when not yet listening; true when it listens afterwards.
    virtual bool StartListening() = 0;
    virtual bool IsListening() const = 0;
    // The port it listens on (0 when not listening); the game client finds the channel by it.
    virtual int Port() const = 0;
    // Whether the channel serves resources to micro-clients: micro-client mode is on and has a resource
    // description to load. Known once listening.
    virtual bool ServesResources() const = 0;
    // Game clients connected to the channel right now.
    virtual int ConnectedClientCount() const = 0;
    // Hands a report of the anti-cheat monitor on to the connected clients.
    virtual void ForwardAntiCheatReport(int kind) = 0;
};
