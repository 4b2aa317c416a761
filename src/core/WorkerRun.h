#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>

// Blocking work (transfers, unpacking) on a thread of its own, reporting back to the thread that owns
// this object: events posted by the work arrive there in order, then the end. Cancel asks the work to stop
// (QThread::requestInterruption, which also cancels a transfer waiting on that thread) and drops whatever
// it still reports. One run at a time: a run that is under way is its own guard.
class TWorkerRun : public QObject
{
    Q_OBJECT

public:
    // How long going away waits for work that was asked to stop.
    static constexpr int kStopWaitMs = 5000;

    using QObject::QObject;
    // Cancels a run still under way and waits for its thread, at most kStopWaitMs.
    ~TWorkerRun() override;

    // Starts the work; false while a run is under way.
    bool Start(std::function<void()> work, std::function<void()> done);
    // From the work: runs the event on the owner's thread, unless the run has been cancelled by then.
    void Post(std::function<void()> event);
    void Cancel();
    bool Running() const { return thread_ != nullptr; }

private:
    void Finished(QThread* thread);

    QPointer<QThread> thread_;
    std::function<void()> done_;
    // Counts runs, so that what a cancelled run posts late is told apart from the next run's events.
    quint64 run_ = 0;
    quint64 cancelledRun_ = 0;
};
