#pragma once

#include "game/MiniClientStay.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

class IMicroClients;
class IStatusSink;
class TServerInfo;
class TViewLink;
struct AExecutableStructure;
struct TClientSettings;
struct TLoginServer;

// What the game session needs besides the window: the channel, a clock, process probes and the end.
struct TGameSessionParts
{
    IMicroClients& channel;
    // The millisecond tick by which the stay counts (it wraps as the system's does).
    std::function<std::uint32_t()> tick;
    // Whether a started client still runs.
    std::function<bool(std::int64_t processId)> clientRunning;
    // Ends the launcher.
    std::function<void()> endApplication;
};

// The game start and what follows it: the checks before a start, the clients started from this
// launcher (counted against MaxClient, let go when they end), and in micro-client mode the launcher's
// stay, hidden, while it serves them (TMiniClientStay decides).
class TGameSession : public QObject
{
    Q_OBJECT

public:
    // How often the session looks at its clients.
    static constexpr int kLookIntervalMs = 250;

    TGameSession(const TViewLink& view, IStatusSink& status, const TServerInfo& serverInfo, TGameSessionParts parts,
                 QObject* parent = nullptr);

    // Starts "Game.exe" in the game folder for the selected server (server id 0: none selected yet).
    void StartGame(const TLoginServer& server, const TClientSettings& settings, const AExecutableStructure& record,
                   const QString& gameFolder);
    // Started clients that still run, as of the last look.
    int RunningClientCount() const { return static_cast<int>(clients_.size()); }
    // Hidden for the micro-clients.
    bool Staying() const { return staying_; }
    // Looks at the clients now (the timer does it every kLookIntervalMs).
    void Look();

private:
    void ShowError(const QString& text) const;
    void ClientStarted(std::int64_t processId, bool microClient);
    void ReapEndedClients();

    const TViewLink& view_;
    IStatusSink& status_;
    const TServerInfo& serverInfo_;
    TGameSessionParts parts_;
    std::vector<std::int64_t> clients_;
    TMiniClientStay stay_;
    bool staying_ = false;
    QTimer lookTimer_;
};
