#include "update/DownLoads.h"

#include "net/QtDebugLog.h"

#include <QDeadlineTimer>

#include <future>
#include <thread>

namespace {

// How often the worker looks for an interruption request while the job runs.
constexpr std::chrono::milliseconds kPollInterval{50};
// What this thread needs beyond kStopWait to notice the request and end.
constexpr std::chrono::milliseconds kEndSlack{1000};

} // namespace

TDownLoads::TDownLoads(std::shared_ptr<TUpgradeSession> session, TUpgradeSettings settings, QObject* parent)
    : QThread(parent), session_(session), job_(std::make_shared<TUpgradeJob>(std::move(session), std::move(settings)))
{}

TDownLoads::~TDownLoads()
{
    session_->Stop();
    requestInterruption();
    if (!wait(QDeadlineTimer(kStopWait + kEndSlack))) {
        // run() only waits on a future and returns: nothing else can hold it up.
        DebugLogText(QStringLiteral("更新线程未按时结束"));
        wait();
    }
}

void TDownLoads::run()
{
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    // The job and the promise travel with the thread: a job left behind keeps what it uses alive.
    std::thread worker([job = job_, ended = std::move(ended)]() mutable {
        try {
            job->Run();
        } catch (...) {
            DebugLogText(QStringLiteral("更新异常"));
        }
        ended.set_value();
    });
    while (done.wait_for(kPollInterval) != std::future_status::ready) {
        if (isInterruptionRequested()) {
            if (done.wait_for(kStopWait) != std::future_status::ready) {
                DebugLogText(QStringLiteral("更新停止后未在 %1 ms 内结束，留其自行结束").arg(kStopWait.count()));
                worker.detach();
                return;
            }
            break;
        }
    }
    worker.join();
}
