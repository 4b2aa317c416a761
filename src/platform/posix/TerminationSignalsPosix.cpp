/*
 * Turns SIGTERM, SIGINT and SIGHUP into bytes on a pipe, so that ordinary code can wait for them
 * on a descriptor. The first WatchTerminationSignals call installs the handlers; later calls
 * return the same read end, or -1 after a failure.
 */
#include "platform/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace platform {
namespace {

int g_signalWrite = -1;

extern "C" void NoteTerminationSignal(int)
{
    // Only async-signal-safe calls here; a full pipe already carries the news.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalWrite, &byte, 1);
    errno = savedErrno;
}

int Install()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    // Set before the handlers are installed, because a signal may arrive right after the first
    // sigaction.
    g_signalWrite = fds[1];
    struct sigaction action
    {};
    action.sa_handler = NoteTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            return -1;
        }
    }
    return fds[0];
}

} // namespace

int WatchTerminationSignals()
{
    static const int readFd = Install();
    return readFd;
}

void DrainTerminationSignals()
{
    const int fd = WatchTerminationSignals();
    char drained[16];
    // The pipe is non-blocking, so the read fails once it is empty and ends the loop.
    while (fd >= 0 && ::read(fd, drained, sizeof(drained)) > 0) {
    }
}

} // namespace platform
