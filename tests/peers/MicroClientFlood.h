#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// Hostile game clients on the launcher's micro-client channel: each connection sends its own chunks of
// garbage over and over, as fast as the launcher takes them in, and never reads what the launcher sends.
// Plain blocking-free sockets on a thread of their own, so the launcher's event loop is the only thing
// that slows them down.
class TMicroClientFlood
{
public:
    TMicroClientFlood() = default;
    ~TMicroClientFlood();
    TMicroClientFlood(const TMicroClientFlood&) = delete;
    TMicroClientFlood& operator=(const TMicroClientFlood&) = delete;

    // Connects one client for each list of chunks to 127.0.0.128 at the port; false when one could not.
    bool Connect(std::uint16_t port, std::vector<std::vector<QByteArray>> chunksOfEachClient);
    // Sends for this long on the flood's thread; returns at once.
    void Start(std::chrono::milliseconds duration);
    // Waits until the time is up.
    void Wait();
    bool Running() const { return running_; }
    std::int64_t BytesSent() const { return sent_; }
    // The connections the launcher closed while they sent.
    int Closed() const { return closed_; }

private:
    void Run(std::chrono::milliseconds duration);

    struct Client
    {
        int fd = -1;
        std::vector<QByteArray> chunks;
        std::size_t chunk = 0;
        qsizetype offset = 0;
        bool open = true;
    };
    std::vector<Client> clients_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<std::int64_t> sent_{0};
    std::atomic<int> closed_{0};
};
