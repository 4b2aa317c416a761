#pragma once

#include <cstdint>

// What a launcher hidden for its micro-client game clients does next. The channel must outlive the
// clients it serves, and one owner decides, from the channel's connection count, the number of started
// clients still alive and a millisecond tick (which wraps as the system's does):
// - every start gives a fresh first minute;
// - while a client is connected, or a started client lives that connected since the last start, the
//   launcher stays;
// - when no started client lives and none is connected, the window comes back if no client connected
//   since the last start (that start failed and the player may try again), else the launcher ends (the
//   game is over);
// - when started clients live but none has connected since the last start, the launcher ends once that
//   start's minute has passed.
class TMiniClientStay
{
public:
    static constexpr std::uint32_t kFirstClientWaitMs = 60000;

    enum class Decision
    {
        Stay,
        ShowWindow,
        End,
    };

    explicit TMiniClientStay(std::uint32_t firstClientWaitMs = kFirstClientWaitMs) : firstClientWait_(firstClientWaitMs)
    {}

    // A client was started now.
    void ClientStarted(std::uint32_t now)
    {
        lastStart_ = now;
        connectedSinceStart_ = false;
    }

    Decision Look(int connectedCount, int aliveCount, std::uint32_t now)
    {
        if (connectedCount > 0) {
            connectedSinceStart_ = true;
            return Decision::Stay;
        }
        if (aliveCount == 0) {
            return connectedSinceStart_ ? Decision::End : Decision::ShowWindow;
        }
        if (!connectedSinceStart_ && now - lastStart_ >= firstClientWait_) {
            return Decision::End;
        }
        return Decision::Stay;
    }

private:
    std::uint32_t firstClientWait_;
    std::uint32_t lastStart_ = 0;
    bool connectedSinceStart_ = false;
};
