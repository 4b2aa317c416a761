#include "net/NetTask.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<QThread*> g_windowThread{nullptr};

// How often a blocking wait looks whether its thread was asked to stop.
constexpr int kInterruptionPollMs = 50;

} // namespace

void MarkWindowThread(bool marked)
{
    g_windowThread = marked ? QThread::currentThread() : nullptr;
}

bool OnWindowThread()
{
    return g_windowThread.load() != nullptr && g_windowThread.load() == QThread::currentThread();
}

void TNetTask::RunAndWait()
{
    Start();
    Wait();
}

void TNetTask::Wait()
{
    // A local event loop on the window's thread would run the window's handlers in the middle of whatever
    // called this: the window's work goes through tasks with one finish instead.
    if (OnWindowThread()) {
        std::fputs("TNetTask::Wait on the window's thread\n", stderr);
        std::abort();
    }
    // Finished is always queued, so a task that has not announced its end yet will.
    if (!started_ || announced_) {
        return;
    }
    QEventLoop loop;
    connect(this, &TNetTask::Finished, &loop, &QEventLoop::quit);
    // A worker that is asked to stop (QThread::requestInterruption) stops its transfer too.
    QTimer interruption;
    interruption.setInterval(kInterruptionPollMs);
    connect(&interruption, &QTimer::timeout, this, [this, &interruption] {
        if (QThread::currentThread()->isInterruptionRequested()) {
            interruption.stop();
            Cancel();
        }
    });
    interruption.start();
    loop.exec();
}

bool TNetTask::MarkStarted()
{
    if (started_) {
        return false;
    }
    started_ = true;
    return true;
}

void TNetTask::Announce()
{
    if (announcing_) {
        return;
    }
    announcing_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            announced_ = true;
            emit Finished();
        },
        Qt::QueuedConnection);
}
