#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// What a player's link looks like from the launcher: each byte arrives `delay` after it was sent, in both
// directions, and each direction carries at most `bitsPerSecond`, shared by all connections like one line.
struct LinkShape
{
    std::chrono::microseconds delay{25000};
    double bitsPerSecond = 100e6;
};

// A TCP proxy on 127.0.0.1 that forwards every connection to a loopback server through a link of the given
// shape. The set-up of a connection costs a round trip as well: what the client sends first reaches the
// server three one-way delays after its connect (the handshake's two, then its own). Serves its
// connections on a thread of its own from the constructor (which throws std::runtime_error when it cannot
// listen, or when the target is not on 127.0.0.0/8) to the destructor, which closes them all.
class LinkProxy
{
public:
    LinkProxy(const std::string& targetAddress, std::uint16_t targetPort, LinkShape shape = {},
              std::uint16_t listenPort = 0);
    ~LinkProxy();
    LinkProxy(const LinkProxy&) = delete;
    LinkProxy& operator=(const LinkProxy&) = delete;

    // The port it listens on, on 127.0.0.1.
    std::uint16_t Port() const;
    const LinkShape& Shape() const;
    // Connections accepted so far.
    std::uint64_t Connections() const;

private:
    class Loop;
    std::unique_ptr<Loop> loop_;
};
