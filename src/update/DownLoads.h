#pragma once

#include "update/UpgradeJob.h"
#include "update/UpgradeSession.h"

#include <QThread>

#include <chrono>
#include <memory>

// The update window's worker: runs one TUpgradeJob, reporting through the shared session. The window's
// thread may destroy it at any moment and never waits for long: the job runs on a thread of its own that
// is left to end by itself when it does not end in time after the stop. The job owns its settings and
// shares the session, so a job left behind touches nothing that has been freed.
class TDownLoads : public QThread
{
    Q_OBJECT

public:
    // How long the job is given to end once it is stopped (a transfer or an unpack in progress takes the
    // cancel within a fraction of a second; a stalled disk may not).
    static constexpr std::chrono::milliseconds kStopWait{2000};

    TDownLoads(std::shared_ptr<TUpgradeSession> session, TUpgradeSettings settings, QObject* parent = nullptr);
    // Stops the run and waits for it at most kStopWait (and the moment this thread needs to end).
    ~TDownLoads() override;

protected:
    // Ends when the job has ended, or kStopWait after an interruption request that the job did not meet.
    void run() override;

private:
    std::shared_ptr<TUpgradeSession> session_;
    std::shared_ptr<TUpgradeJob> job_;
};
