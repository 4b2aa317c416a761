#pragma once

#include "accounts/LoginServer.h"

#include <memory>

class IStatusSink;
class IuAccountRequests;
class TViewLink;

// What the application controller needs from the connection to the selected login server.
class ILoginConnector
{
public:
    virtual ~ILoginConnector() = default;
    // Closes any connection and connects to this login server (the connection completes later).
    virtual void ConnectToServer(const TLoginServer& server) = 0;
    // Closes the connection when one is open or being opened.
    virtual void CloseConnection() = 0;
    // The account requests of the password dialogs go over the same connection; nullptr without one.
    virtual IuAccountRequests* AccountRequests() = 0;
};

// The launcher's connection to the selected login server, reporting to the status line and the window.
std::unique_ptr<ILoginConnector> CreateLoginConnection(IStatusSink& status, const TViewLink& view);
