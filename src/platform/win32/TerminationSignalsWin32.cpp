#include "platform/TerminationSignals.h"

#include <windows.h>
#include <winsock2.h>

namespace platform {
namespace {

// The console's stop requests (Ctrl+C, Ctrl+Break, the console window closed) arrive on a thread of their
// own; they are handed to the message loop as a byte on a loopback connection, which it can watch like a
// socket. A program without a console receives none: the window's own messages end it.
SOCKET g_requestWrite = INVALID_SOCKET;

BOOL WINAPI NoteStopRequest(DWORD kind)
{
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    const char byte = 1;
    ::send(g_requestWrite, &byte, 1, 0);
    return TRUE;
}

void CloseBoth(SOCKET a, SOCKET b)
{
    ::closesocket(a);
    ::closesocket(b);
}

// A connected pair of loopback sockets: what is sent on `write` becomes readable on `read`.
bool ConnectedPair(SOCKET& read, SOCKET& write)
{
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::closesocket(listener);
        return false;
    }
    write = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (write == INVALID_SOCKET ||
        ::connect(write, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        CloseBoth(listener, write);
        return false;
    }
    // Only our own connection may be the other end: compare its address with what we accepted.
    sockaddr_in accepted{};
    sockaddr_in ours{};
    int acceptedLength = sizeof(accepted);
    int oursLength = sizeof(ours);
    read = ::accept(listener, reinterpret_cast<sockaddr*>(&accepted), &acceptedLength);
    ::closesocket(listener);
    if (read == INVALID_SOCKET || ::getsockname(write, reinterpret_cast<sockaddr*>(&ours), &oursLength) != 0 ||
        accepted.sin_port != ours.sin_port) {
        CloseBoth(read, write);
        return false;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(read, FIONBIO, &nonBlocking);
    return true;
}

int Install()
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return -1;
    }
    SOCKET read = INVALID_SOCKET;
    if (!ConnectedPair(read, g_requestWrite) || !::SetConsoleCtrlHandler(NoteStopRequest, TRUE)) {
        return -1;
    }
    // Socket handles are small numbers; the watcher takes them as it takes descriptors.
    return static_cast<int>(read);
}

} // namespace

int WatchTerminationSignals()
{
    static const int readSocket = Install();
    return readSocket;
}

void DrainTerminationSignals()
{
    const int socket = WatchTerminationSignals();
    char drained[16];
    while (socket >= 0 && ::recv(static_cast<SOCKET>(socket), drained, sizeof(drained), 0) > 0) {
    }
}

} // namespace platform
