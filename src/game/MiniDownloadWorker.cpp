/*
 * Runs a thread that sleeps until Resume fills its single job slot, carries the job out and
 * reports back to the host, until the destructor stops it.
 */
#include "game/MiniDownloadWorker.h"

#include "game/MiniDownloadJob.h"
#include "net/NetworkManager.h"

#include <QThread>

TMiniDownloadWorker::TMiniDownloadWorker(IMiniDownloadHost& host, std::uint8_t kind) : host_(host), kind_(kind)
{
    thread_.reset(QThread::create([this] { Run(); }));
    thread_->start();
}

TMiniDownloadWorker::~TMiniDownloadWorker()
{
    {
        const std::lock_guard guard(lock_);
        stop_ = true;
    }
    // A transfer under way is cancelled through the thread's interruption flag.
    thread_->requestInterruption();
    wake_.notify_one();
    thread_->wait();
}

void TMiniDownloadWorker::Resume(std::unique_ptr<TMiniRequest> job)
{
    {
        const std::lock_guard guard(lock_);
        job_ = std::move(job);
        busy_ = true;
    }
    wake_.notify_one();
}

void TMiniDownloadWorker::Run()
{
    QNetworkAccessManager& network = ThreadNetworkManager();
    for (;;) {
        std::unique_ptr<TMiniRequest> job;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stop_ || job_ != nullptr; });
            // Stop is tested before the slot, so a job handed over but not yet taken is dropped.
            if (stop_) {
                return;
            }
            job = std::move(job_);
        }
        RunMiniDownload(host_, network, *job);
        // Cleared before the host is told, so that a dispatcher reacting to WorkerIdle already
        // finds Idle() true.
        busy_ = false;
        host_.WorkerIdle();
    }
}
