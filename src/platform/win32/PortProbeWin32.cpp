#include "platform/PortProbe.h"

#include <winsock2.h>

namespace platform {

bool IsPortInUse(int port)
{
    if (port < 1 || port > 65535) {
        return false;
    }
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return false;
    }
    bool inUse = false;
    const SOCKET probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (probe != INVALID_SOCKET) {
        // No SO_REUSEADDR: on Windows it would let the probe bind over a listener and see nothing.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        inUse = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
                ::WSAGetLastError() == WSAEADDRINUSE;
        ::closesocket(probe);
    }
    ::WSACleanup();
    return inUse;
}

} // namespace platform
