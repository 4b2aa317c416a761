#pragma once

#include <QObject>

#include <functional>

// A piece of network work with exactly one end: Start() begins it (once), Finished() tells that its
// result is there. Finished is emitted once, and always later from the event loop, never inside Start,
// Cancel or a callback: whoever hears it may delete the task at once. A task deleted before it has
// finished says nothing more.
class TNetTask : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void Start() = 0;
    // Ends a running task; Finished follows with the failure "cancelled".
    virtual void Cancel() = 0;

    bool Started() const { return started_; }
    // Started, and Finished not yet emitted.
    bool Running() const { return started_ && !announced_; }

    // Starts the task and waits for its end in a local event loop on the calling thread, for worker
    // threads only: on the window's thread it aborts the program. A worker asked to stop
    // (QThread::requestInterruption) cancels the task.
    void RunAndWait();
    // Waits in the same way for the end of a task started earlier; returns at once when it has ended or
    // was never started.
    void Wait();

signals:
    void Finished();

protected:
    // True the first time: the task may begin.
    bool MarkStarted();
    // Emits Finished from the event loop (the first call counts).
    void Announce();

private:
    // Runs `begin` (if any), then waits for Finished unless the task has ended or never started.
    void WaitAfter(const std::function<void()>& begin);

    bool started_ = false;
    bool announcing_ = false;
    bool announced_ = false;
};

// The window's thread, once marked, never waits for a transfer: blocking waits there abort the program.
// MarkWindowThread(false) forgets the mark.
void MarkWindowThread(bool marked = true);
bool OnWindowThread();
