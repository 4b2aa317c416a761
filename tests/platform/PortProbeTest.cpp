#include "platform/PortProbe.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on one loopback address and a port the system chooses.
class Listener
{
public:
    explicit Listener(in_addr_t address)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(address);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 && ::listen(fd_, 1) == 0) {
            socklen_t length = sizeof where;
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&where), &length);
            port_ = ntohs(where.sin_port);
        }
    }
    ~Listener() { Close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int Port() const { return port_; }
    void Close()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(PortProbe, APortListenedOnAnyLocalAddressIsInUseUntilClosed)
{
    // The channel listens on one loopback address of its own: a probe on all addresses must see it.
    for (const in_addr_t address : {in_addr_t{INADDR_LOOPBACK}, in_addr_t{0x7F000080U}, in_addr_t{INADDR_ANY}}) {
        Listener listener(address);
        ASSERT_NE(listener.Port(), 0);
        EXPECT_TRUE(platform::IsPortInUse(listener.Port())) << std::hex << address;
        listener.Close();
        EXPECT_FALSE(platform::IsPortInUse(listener.Port())) << std::hex << address;
    }
}

TEST(PortProbe, PortsOutsideTheRangeAreNotInUse)
{
    for (const int port : {-1, 0, 65536, 100000}) {
        EXPECT_FALSE(platform::IsPortInUse(port)) << port;
    }
}

} // namespace
