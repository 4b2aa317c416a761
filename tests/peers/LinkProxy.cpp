#include "peers/LinkProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What one read takes from a socket: small enough that the line's pacing stays smooth (32 KiB are 2.6 ms
// at 100 Mbit/s), large enough that a fast line does not cost a system call per packet.
constexpr std::size_t kReadBytes = 32 * 1024;
// What one direction of one connection holds at most before it stops reading: a slow reader pushes back on
// the sender, as TCP would, instead of the proxy buffering a whole file.
constexpr std::size_t kMaxQueuedBytes = 1024 * 1024;

[[noreturn]] void ThrowErrno(const std::string& what)
{
    throw std::runtime_error("link proxy: " + what + ": " + std::strerror(errno));
}

void CloseQuietly(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// One direction of the link, shared by every connection: bytes leave one after another at the line's rate.
class Line
{
public:
    explicit Line(double bitsPerSecond) : bytesPerSecond_(bitsPerSecond / 8.0) {}

    // When `bytes` that reached the line at `at` have left it.
    Clock::time_point Send(Clock::time_point at, std::size_t bytes)
    {
        const Clock::time_point start = std::max(at, freeAt_);
        freeAt_ = start + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(static_cast<double>(bytes) / bytesPerSecond_));
        return freeAt_;
    }

    // The line has more than `limit` of bytes waiting: a router's queue is full, nothing more is taken.
    bool Backlogged(Clock::time_point now, Clock::duration limit) const { return freeAt_ > now + limit; }
    Clock::time_point FreeAt() const { return freeAt_; }

private:
    double bytesPerSecond_;
    Clock::time_point freeAt_{};
};

struct Chunk
{
    Clock::time_point due;
    std::vector<char> bytes;
    bool end = false; // the sender closed its side here
};

// One direction of one connection.
struct Half
{
    std::deque<Chunk> queue;
    std::size_t queuedBytes = 0;
    std::size_t writtenOfFront = 0;
    bool readEnded = false;
    bool writeShut = false;
};

struct Connection
{
    int client = -1;
    int server = -1;
    Clock::time_point opened;
    bool connecting = true;
    Half up;   // client to server
    Half down; // server to client
    bool dead = false;

    bool Done() const { return dead || (up.writeShut && down.writeShut); }
    ~Connection()
    {
        CloseQuietly(client);
        CloseQuietly(server);
    }
};

void SetNonBlockingNoDelay(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace

class LinkProxy::Loop
{
public:
    Loop(const std::string& targetAddress, std::uint16_t targetPort, LinkShape shape, std::uint16_t listenPort)
        : shape_(shape), upLine_(shape.bitsPerSecond), downLine_(shape.bitsPerSecond)
    {
        if (shape.bitsPerSecond <= 0 || shape.delay.count() < 0) {
            throw std::runtime_error("link proxy: the rate must be positive and the delay not negative");
        }
        target_.sin_family = AF_INET;
        target_.sin_port = htons(targetPort);
        if (::inet_pton(AF_INET, targetAddress.c_str(), &target_.sin_addr) != 1 ||
            (ntohl(target_.sin_addr.s_addr) >> 24) != 127) {
            throw std::runtime_error("link proxy: the target must be an address on 127.0.0.0/8: " + targetAddress);
        }
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listener_ < 0) {
            ThrowErrno("socket");
        }
        const int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(listenPort);
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::listen(listener_, 128) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            const int saved = errno;
            CloseQuietly(listener_);
            errno = saved;
            ThrowErrno("cannot listen on 127.0.0.1:" + std::to_string(listenPort));
        }
        port_ = ntohs(local.sin_port);
        if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
            CloseQuietly(listener_);
            ThrowErrno("pipe");
        }
        thread_ = std::thread([this] { Run(); });
    }

    ~Loop()
    {
        stop_ = true;
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
        thread_.join();
        connections_.clear();
        CloseQuietly(listener_);
        CloseQuietly(wake_[0]);
        CloseQuietly(wake_[1]);
    }

    std::uint16_t Port() const { return port_; }
    const LinkShape& Shape() const { return shape_; }
    std::uint64_t Connections() const { return accepted_; }

private:
    // What a router on the line holds before it stops taking more: at least one delay's worth.
    Clock::duration BacklogLimit() const
    {
        return std::max<Clock::duration>(shape_.delay, std::chrono::milliseconds(10));
    }

    void Run()
    {
        std::vector<pollfd> fds;
        // Which connection and side each entry of fds after the first two stands for.
        std::vector<std::pair<Connection*, bool>> owners;
        while (!stop_) {
            const Clock::time_point now = Clock::now();
            std::optional<Clock::time_point> wakeAt;
            const auto wakeBy = [&wakeAt](Clock::time_point at) { wakeAt = wakeAt ? std::min(*wakeAt, at) : at; };
            fds.clear();
            owners.clear();
            fds.push_back({wake_[0], POLLIN, 0});
            fds.push_back({listener_, POLLIN, 0});
            for (Connection& connection : connections_) {
                for (const bool clientSide : {true, false}) {
                    const short events = Interest(connection, clientSide, now, wakeBy);
                    // A socket with nothing asked of it stays out, so that a hang-up cannot wake the loop
                    // over and over while its last bytes wait for their time.
                    const int fd = clientSide ? connection.client : connection.server;
                    fds.push_back({events != 0 ? fd : -1, events, 0});
                    owners.emplace_back(&connection, clientSide);
                }
            }
            timespec timeout{};
            timespec* timeoutPointer = nullptr;
            if (wakeAt) {
                const auto wait = std::max<Clock::duration>(*wakeAt - now, Clock::duration::zero());
                const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
                timeout.tv_sec = static_cast<time_t>(nanos / 1000000000);
                timeout.tv_nsec = static_cast<long>(nanos % 1000000000);
                timeoutPointer = &timeout;
            }
            if (::ppoll(fds.data(), fds.size(), timeoutPointer, nullptr) < 0 && errno != EINTR) {
                return;
            }
            if (fds[1].revents & POLLIN) {
                Accept();
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                auto [connection, clientSide] = owners[i - 2];
                if (!connection->dead && fds[i].revents != 0) {
                    Serve(*connection, clientSide, fds[i].revents);
                }
            }
            // Due bytes go out even when the sockets had nothing to say.
            for (Connection& connection : connections_) {
                Deliver(connection, connection.up, connection.server);
                Deliver(connection, connection.down, connection.client);
            }
            connections_.remove_if([](const Connection& connection) { return connection.Done(); });
        }
    }

    void Accept()
    {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0) {
                return;
            }
            ++accepted_;
            Connection& connection = connections_.emplace_back();
            connection.client = client;
            connection.opened = Clock::now();
            SetNonBlockingNoDelay(client);
            connection.server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (connection.server < 0) {
                connection.dead = true;
                continue;
            }
            SetNonBlockingNoDelay(connection.server);
            if (::connect(connection.server, reinterpret_cast<const sockaddr*>(&target_), sizeof target_) == 0) {
                connection.connecting = false;
            } else if (errno != EINPROGRESS) {
                connection.dead = true;
            }
        }
    }

    // The poll events of one side of a connection, and when the loop must look again without them.
    template <typename WakeBy>
    short Interest(Connection& connection, bool clientSide, Clock::time_point now, const WakeBy& wakeBy)
    {
        if (connection.dead) {
            return 0;
        }
        if (!clientSide && connection.connecting) {
            return POLLOUT;
        }
        short events = 0;
        Half& incoming = clientSide ? connection.up : connection.down;
        Line& line = clientSide ? upLine_ : downLine_;
        if (!incoming.readEnded && incoming.queuedBytes < kMaxQueuedBytes) {
            if (line.Backlogged(now, BacklogLimit())) {
                wakeBy(line.FreeAt() - BacklogLimit());
            } else {
                events |= POLLIN;
            }
        }
        Half& outgoing = clientSide ? connection.down : connection.up;
        if (!outgoing.queue.empty() && !outgoing.writeShut) {
            if (outgoing.queue.front().due <= now) {
                events |= POLLOUT;
            } else {
                wakeBy(outgoing.queue.front().due);
            }
        }
        return events;
    }

    void Serve(Connection& connection, bool clientSide, short revents)
    {
        if (!clientSide && connection.connecting) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(connection.server, SOL_SOCKET, SO_ERROR, &error, &length);
            connection.connecting = false;
            connection.dead = error != 0;
            return;
        }
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
            Read(connection, clientSide);
        }
    }

    void Read(Connection& connection, bool clientSide)
    {
        Half& half = clientSide ? connection.up : connection.down;
        if (half.readEnded) {
            return;
        }
        Line& line = clientSide ? upLine_ : downLine_;
        std::vector<char> bytes(kReadBytes);
        const ssize_t count = ::recv(clientSide ? connection.client : connection.server, bytes.data(), bytes.size(), 0);
        if (count < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                connection.dead = true;
            }
            return;
        }
        Clock::time_point at = Clock::now();
        if (clientSide) {
            // The client's first bytes could not have left before the handshake's round trip.
            at = std::max(at, connection.opened + 2 * shape_.delay);
        }
        Chunk chunk;
        chunk.end = count == 0;
        bytes.resize(static_cast<std::size_t>(count));
        chunk.due = line.Send(at, bytes.size()) + shape_.delay;
        chunk.bytes = std::move(bytes);
        half.queuedBytes += chunk.bytes.size();
        half.readEnded = chunk.end;
        half.queue.push_back(std::move(chunk));
    }

    // Writes what is due of `half` to `to`, and passes its end on once everything before it is out.
    void Deliver(Connection& connection, Half& half, int to)
    {
        if (connection.dead || (&half == &connection.up && connection.connecting)) {
            return;
        }
        const Clock::time_point now = Clock::now();
        while (!half.queue.empty() && half.queue.front().due <= now) {
            Chunk& front = half.queue.front();
            if (front.end) {
                ::shutdown(to, SHUT_WR);
                half.writeShut = true;
                half.queue.clear();
                return;
            }
            const std::size_t left = front.bytes.size() - half.writtenOfFront;
            const ssize_t written = ::send(to, front.bytes.data() + half.writtenOfFront, left, MSG_NOSIGNAL);
            if (written < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    connection.dead = true;
                }
                return;
            }
            half.writtenOfFront += static_cast<std::size_t>(written);
            half.queuedBytes -= static_cast<std::size_t>(written);
            if (half.writtenOfFront < front.bytes.size()) {
                return;
            }
            half.writtenOfFront = 0;
            half.queue.pop_front();
        }
    }

    LinkShape shape_;
    Line upLine_;
    Line downLine_;
    sockaddr_in target_{};
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> accepted_{0};
    std::list<Connection> connections_;
    std::thread thread_;
};

LinkProxy::LinkProxy(const std::string& targetAddress, std::uint16_t targetPort, LinkShape shape,
                     std::uint16_t listenPort)
    : loop_(std::make_unique<Loop>(targetAddress, targetPort, shape, listenPort))
{}

LinkProxy::~LinkProxy() = default;

std::uint16_t LinkProxy::Port() const
{
    return loop_->Port();
}

const LinkShape& LinkProxy::Shape() const
{
    return loop_->Shape();
}

std::uint64_t LinkProxy::Connections() const
{
    return loop_->Connections();
}
