/*
 * Runs one piece of work on a new thread and brings its events and its end back to the owner's
 * thread as queued calls. Each call carries its run's number and is dropped if that run was
 * cancelled.
 */
#include "core/WorkerRun.h"

#include "net/QtDebugLog.h"

TWorkerRun::~TWorkerRun()
{
    if (thread_ == nullptr) {
        return;
    }
    // Keeps Finished from being called on an object that is going away.
    thread_->disconnect(this);
    thread_->requestInterruption();
    if (!thread_->wait(kStopWaitMs)) {
        // The process is ending: the thread goes with it rather than the window waiting without limit.
        DebugLogText(QStringLiteral("后台任务未能及时结束"));
        thread_->setParent(nullptr);
        return;
    }
    delete thread_.data();
}

bool TWorkerRun::Start(std::function<void()> work, std::function<void()> done)
{
    if (thread_ != nullptr) {
        return false;
    }
    // The first run is number 1, so the initial cancelledRun_ of 0 matches no run.
    ++run_;
    done_ = std::move(done);
    QThread* thread = QThread::create(std::move(work));
    thread_ = thread;
    connect(thread, &QThread::finished, this, [this, thread] { Finished(thread); });
    thread->start();
    return true;
}

void TWorkerRun::Post(std::function<void()> event)
{
    const quint64 run = run_;
    QMetaObject::invokeMethod(
        this,
        [this, run, event = std::move(event)] {
            if (run != cancelledRun_) {
                event();
            }
        },
        Qt::QueuedConnection);
}

void TWorkerRun::Cancel()
{
    if (thread_ == nullptr) {
        return;
    }
    // If run 3 is cancelled, its late events carry 3 and are dropped, while those of run 4 pass.
    cancelledRun_ = run_;
    done_ = nullptr;
    thread_->requestInterruption();
}

void TWorkerRun::Finished(QThread* thread)
{
    thread->deleteLater();
    if (thread_ == thread) {
        // Cleared before done is queued, so done may start the next run.
        thread_ = nullptr;
    }
    // Queued behind every event the work posted, so that the end comes last.
    const quint64 run = run_;
    std::function<void()> done = std::move(done_);
    done_ = nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, run, done = std::move(done)] {
            if (run != cancelledRun_ && done) {
                done();
            }
        },
        Qt::QueuedConnection);
}
