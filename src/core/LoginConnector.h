#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class IuAccountRequests;

// The login server the player picked, as the controller hands it to the connection and as the game start
// reads it back.
struct TLoginTarget
{
    QString DisplayName;
    // The server's transport key text.
    QByteArray Key;
    // Dotted IPv4 address: the controller resolves host names first. A name that did not resolve is kept
    // as it is, so that the connection attempt fails and reports it as any other socket error.
    QString Address;
    int Port = 0;
    // The entry's Srvid as a number; 0 for none.
    int ServerId = 0;
    // The tree node picked: its value as the default server (1-based display position), -1 for a
    // selection from the server combobox.
    int Index = -1;
};

// What the application controller needs from the connection to the selected login server. The connection
// reports back through TuClientApp::PrintStatus, EnableActionButtons and AccountReply.
class ILoginConnector
{
public:
    virtual ~ILoginConnector() = default;
    // Closes any connection and connects to the target's login server (the connection completes later).
    virtual void ConnectToServer(const TLoginTarget& target) = 0;
    // Closes the connection when one is open or being opened.
    virtual void CloseConnection() = 0;
    // The account requests of the password dialogs go over the same connection; nullptr without one.
    virtual IuAccountRequests* AccountRequests() = 0;
};
