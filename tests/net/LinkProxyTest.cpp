// The link peer itself: what passes it arrives whole, in order, and never sooner or faster than the link
// it plays allows. Only lower bounds on time are checked: a busy machine may be slower, never faster.
#include "peers/LinkProxy.h"

#include "common/RandomBytes.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

class Socket
{
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ~Socket()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Fd() const { return fd_; }

private:
    int fd_;
};

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

Socket Connect(std::uint16_t port)
{
    Socket socket(::socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address = Loopback(port);
    if (::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect");
    }
    return socket;
}

void SendAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            throw std::runtime_error("cannot send");
        }
        sent += static_cast<std::size_t>(count);
    }
}

// Everything up to the peer's end of stream.
std::vector<std::uint8_t> ReceiveAll(int fd)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
}

// Sends every connection's bytes back to it, then closes it; one thread per connection.
class EchoServer
{
public:
    EchoServer() : listener_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (::bind(listener_.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_.Fd(), 16) != 0 ||
            ::getsockname(listener_.Fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener_.Fd(), nullptr, nullptr);
                if (fd < 0) {
                    return;
                }
                echoes_.emplace_back([fd] {
                    Socket connection(fd);
                    std::uint8_t buffer[65536];
                    for (;;) {
                        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
                        if (count <= 0 || ::send(fd, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL) != count) {
                            break;
                        }
                    }
                    ::shutdown(fd, SHUT_WR);
                });
            }
        });
    }
    ~EchoServer()
    {
        ::shutdown(listener_.Fd(), SHUT_RDWR);
        acceptor_.join();
        for (std::thread& echo : echoes_) {
            echo.join();
        }
    }
    std::uint16_t Port() const { return port_; }

private:
    Socket listener_;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> echoes_;
};

// Sends the bytes through a fresh connection and takes the echo back: the seconds from the connect to the
// echo's end.
double EchoThrough(const LinkProxy& proxy, const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& echo)
{
    const Clock::time_point start = Clock::now();
    Socket socket = Connect(proxy.Port());
    std::thread sender([&] {
        SendAll(socket.Fd(), bytes);
        ::shutdown(socket.Fd(), SHUT_WR);
    });
    echo = ReceiveAll(socket.Fd());
    sender.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct LinkCase
{
    const char* name;
    std::chrono::microseconds delay;
    double bitsPerSecond;
    std::size_t bytes;
    // Connections sending at once over the one line.
    int connections;
};

void PrintTo(const LinkCase& shape, std::ostream* out)
{
    *out << shape.name;
}

class LinkProxyCases : public ::testing::TestWithParam<LinkCase>
{};

TEST_P(LinkProxyCases, EchoesWholeAndNeverFasterThanTheLink)
{
    const LinkCase& shape = GetParam();
    EchoServer echo;
    LinkProxy proxy("127.0.0.1", echo.Port(), {shape.delay, shape.bitsPerSecond});
    // Counted from one start for all: a connection whose thread starts late finds part of the others'
    // bytes through the line already, so its own time alone may be shorter than the line's.
    const Clock::time_point start = Clock::now();
    std::vector<std::future<std::pair<double, bool>>> runs;
    for (int i = 0; i < shape.connections; ++i) {
        runs.push_back(std::async(std::launch::async, [&proxy, &shape, i, start] {
            const std::vector<std::uint8_t> bytes = RandomBytes(shape.bytes, 11 + static_cast<unsigned>(i));
            std::vector<std::uint8_t> back;
            EchoThrough(proxy, bytes, back);
            return std::make_pair(std::chrono::duration<double>(Clock::now() - start).count(), back == bytes);
        }));
    }
    double slowest = 0;
    for (auto& run : runs) {
        const auto [seconds, whole] = run.get();
        EXPECT_TRUE(whole) << "the echo differs from what was sent";
        slowest = std::max(slowest, seconds);
    }
    // Set-up (two delays), the way there and back (two more), and all the bytes of every connection
    // through each direction's one line.
    const double delays = 4 * std::chrono::duration<double>(shape.delay).count();
    const double line = static_cast<double>(shape.bytes) * shape.connections * 8 / shape.bitsPerSecond;
    EXPECT_GE(slowest, delays + line) << "faster than the link allows";
    EXPECT_EQ(proxy.Connections(), static_cast<std::uint64_t>(shape.connections));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LinkProxyCases,
                         ::testing::Values(LinkCase{"OneByteRoundTrip", 60ms, 100e6, 1, 1},
                                           LinkCase{"DefaultLinkMegabytes", 25ms, 100e6, 3 << 20, 1},
                                           LinkCase{"SlowLineBytesWait", 1ms, 8e6, 1 << 20, 1},
                                           LinkCase{"ConnectionsShareTheLine", 5ms, 16e6, 1 << 20, 3}),
                         [](const ::testing::TestParamInfo<LinkCase>& param) { return std::string(param.param.name); });

TEST(LinkProxy, DefaultShapeIsAHomeLink)
{
    EchoServer echo;
    const LinkProxy proxy("127.0.0.1", echo.Port());
    EXPECT_EQ(proxy.Shape().delay, 25ms);
    EXPECT_EQ(proxy.Shape().bitsPerSecond, 100e6);
    EXPECT_NE(proxy.Port(), 0);
}

TEST(LinkProxy, ForwardsOnlyToLoopback)
{
    EXPECT_THROW(LinkProxy("192.168.1.1", 80), std::runtime_error);
    EXPECT_THROW(LinkProxy("10.0.0.1", 80), std::runtime_error);
    EXPECT_THROW(LinkProxy("localhost-or-not", 80), std::runtime_error);
    EXPECT_NO_THROW(LinkProxy("127.0.0.2", 80));
}

TEST(LinkProxy, RefusedTargetClosesTheClient)
{
    // A port nobody listens on: the proxy's connection to it fails, and the client sees its end.
    std::uint16_t closedPort = 0;
    {
        EchoServer gone;
        closedPort = gone.Port();
    }
    LinkProxy proxy("127.0.0.1", closedPort, {1ms, 100e6});
    Socket socket = Connect(proxy.Port());
    EXPECT_TRUE(ReceiveAll(socket.Fd()).empty());
}

} // namespace
