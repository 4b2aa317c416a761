/*
 * Polls a condition from a nested event loop, so that the calling thread keeps handling its
 * timers, sockets and queued signals while it waits.
 */
#include "common/EventWait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    if (condition()) {
        return true;
    }
    const QDeadlineTimer deadline(timeout);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    poll.start(5);
    loop.exec();
    return condition();
}
