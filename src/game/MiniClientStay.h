#pragma once

#include <cstdint>

// When a launcher that stays behind for its micro-client game clients may end: the channel must outlive the
// clients it serves, so the launcher stays until the last connected client has left, and ends when no
// client connects within the first wait (a client that failed to start). Fed the channel's connection count
// and a millisecond tick; the tick wraps as the system's does.
class TMiniClientStay
{
public:
    static constexpr std::uint32_t kFirstClientWaitMs = 60000;

    explicit TMiniClientStay(std::uint32_t startTick, std::uint32_t firstClientWaitMs = kFirstClientWaitMs)
        : start_(startTick), firstClientWait_(firstClientWaitMs)
    {}

    bool MayEnd(int connectionCount, std::uint32_t now)
    {
        if (connectionCount > 0) {
            clientSeen_ = true;
            return false;
        }
        return clientSeen_ || now - start_ >= firstClientWait_;
    }

private:
    std::uint32_t start_;
    std::uint32_t firstClientWait_;
    bool clientSeen_ = false;
};
