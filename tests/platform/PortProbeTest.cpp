/*
 * Checks platform::IsPortInUse against real TCP sockets. A Listener takes a port the system picks,
 * and the test hands that number to the probe, which must report it in use while the socket
 * listens and not in use once it is closed. A second test passes numbers that cannot be ports at
 * all and needs no socket.
 */
#include "platform/PortProbe.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketHandle = SOCKET;
using AddressValue = unsigned long;
constexpr SocketHandle kNoSocket = INVALID_SOCKET;
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketHandle = int;
using AddressValue = in_addr_t;
constexpr SocketHandle kNoSocket = -1;
#endif

namespace {

void CloseSocket(SocketHandle socket)
{
#ifdef _WIN32
    ::closesocket(socket);
#else
    ::close(socket);
#endif
}

// A listening socket on one local address and a port the system chooses.
class Listener
{
public:
    // Throws nothing when bind or listen fails: port_ then stays 0, so the caller must check
    // Port() first.
    explicit Listener(AddressValue address)
    {
#ifdef _WIN32
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
#endif
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port is 0 and bind picks a free port.
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(address);
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 && ::listen(socket_, 1) == 0) {
            // Reads back the port that bind chose; it comes in network byte order.
            socklen_t length = sizeof where;
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&where), &length);
            port_ = ntohs(where.sin_port);
        }
    }
    ~Listener()
    {
        Close();
#ifdef _WIN32
        ::WSACleanup();
#endif
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int Port() const
    {
        return port_;
    }
    void Close()
    {
        // The test closes early and the destructor closes again. Resetting the handle keeps the
        // second call from closing a number the system may have given out anew.
        if (socket_ != kNoSocket) {
            CloseSocket(socket_);
            socket_ = kNoSocket;
        }
    }

private:
    SocketHandle socket_ = kNoSocket;
    int port_ = 0;
};

TEST(PortProbe, APortListenedOnAnyLocalAddressIsInUseUntilClosed)
{
    // The channel listens on one loopback address of its own: a probe on all addresses must see it.
    for (const AddressValue address :
         {AddressValue{INADDR_LOOPBACK}, AddressValue{0x7F000080U}, AddressValue{INADDR_ANY}}) {
        Listener listener(address);
        ASSERT_NE(listener.Port(), 0);
        EXPECT_TRUE(platform::IsPortInUse(listener.Port())) << std::hex << address;
        // Port() still returns the old number after this, so the same port can be probed again.
        listener.Close();
        EXPECT_FALSE(platform::IsPortInUse(listener.Port())) << std::hex << address;
    }
}

TEST(PortProbe, PortsOutsideTheRangeAreNotInUse)
{
    // 65536 is one past the largest port. Cut to 16 bits it would become 0, and 100000 would
    // become 34464.
    for (const int port : {-1, 0, 65536, 100000}) {
        EXPECT_FALSE(platform::IsPortInUse(port)) << port;
    }
}

} // namespace
