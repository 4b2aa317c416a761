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

namespace {

// A local event loop on the window's thread would run the window's handlers in the middle of whatever
// called the wait: the window's work goes through tasks with one finish instead.
void AbortOnWindowThread(const char* what)
{
    if (OnWindowThread()) {
        std::fprintf(stderr, "%s on the window's thread\n", what);
        std::abort();
    }
}

} // namespace

void TNetTask::RunAndWait()
{
    // Loud before anything goes on the wire.
    AbortOnWindowThread("TNetTask::RunAndWait");
    WaitAfter([this] { Start(); });
}

void TNetTask::Wait()
{
    AbortOnWindowThread("TNetTask::Wait");
    WaitAfter({});
}

void TNetTask::WaitAfter(const std::function<void()>& begin)
{
    // The loop comes first: on a thread that Qt did not start (a std::thread) it makes the thread's event
    // dispatcher, without which the timers the task starts (its time-out, its cancel poll) never run.
    QEventLoop loop;
    bool done = false;
    connect(this, &TNetTask::Finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    // A worker that is asked to stop (QThread::requestInterruption) stops its transfer too.
    QTimer interruption;
    interruption.setInterval(kInterruptionPollMs);
    connect(&interruption, &QTimer::timeout, this, [this, &interruption] {
        if (QThread::currentThread()->isInterruptionRequested()) {
            interruption.stop();
            Cancel();
        }
    });
    if (begin) {
        begin();
    }
    // Finished is always queued, so a task that has not announced its end yet will.
    if (done || !started_ || announced_) {
        return;
    }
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
