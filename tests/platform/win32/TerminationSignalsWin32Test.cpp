/*
 * Sends a real Ctrl+C to this process and follows it to a socket that turns readable until it is
 * drained. The watch has to be in place before the event is sent, or the default handler would end
 * the test program.
 */
#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

namespace {

bool Readable(int socket, long timeoutMs)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(socket), &readable);
    // 10000 ms becomes 10 s and 0 µs; a time-out of 0 only polls.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return ::select(0, &readable, nullptr, nullptr, &timeout) == 1;
}

TEST(TerminationSignalsWin32, ACtrlCBecomesReadableAndIsDrained)
{
    const int socket = platform::WatchTerminationSignals();
    ASSERT_GE(socket, 0);
    EXPECT_EQ(platform::WatchTerminationSignals(), socket);
    EXPECT_FALSE(Readable(socket, 0));
    if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        GTEST_SKIP() << "no Ctrl+C can be sent to this process (error " << ::GetLastError()
                     << "; Wine sends none to a program started from a Unix terminal)";
    }
    EXPECT_TRUE(Readable(socket, 10000));
    platform::DrainTerminationSignals();
    EXPECT_FALSE(Readable(socket, 0));
}

} // namespace
