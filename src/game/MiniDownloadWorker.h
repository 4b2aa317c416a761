#pragma once

#include "game/MiniRecords.h"
#include "game/MiniResFileInfo.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class QThread;

// What a download worker needs from the channel that gives it its jobs.
class IMiniDownloadHost
{
public:
    virtual ~IMiniDownloadHost() = default;
    // Filled before the first job; read-only for the workers except for the part states.
    virtual const TMiniResFilePackage& Package() const = 0;
    // The description's address: the parts and ".z" files lie beside it, under their published names.
    virtual QUrl ResourceBase() const = 0;
    // Where the game's files are, ending with "/".
    virtual QString GameFolder() const = 0;
    virtual std::chrono::milliseconds TransferTimeout() const = 0;
    // A launcher with operator keys: every part and ".z" file must have the SHA-256 the signed description
    // names (PartSha256, PackedSha256), or it is not written.
    virtual bool RequireSha256() const { return false; }
    // One fetch per name at a time: false when another worker already fetches it.
    virtual bool BeginFetch(const QString& name) = 0;
    virtual void EndFetch(const QString& name) = 0;
    // The file (as the client named it) has just been completed: clients are told to reload it.
    virtual void FileReady(const QString& name) = 0;
};

// One download thread with a job slot. Kind 0: a normal worker; the others serve priority requests.
// A failed job is logged and leaves the worker ready for the next one.
class TMiniDownloadWorker
{
public:
    TMiniDownloadWorker(IMiniDownloadHost& host, std::uint8_t kind);
    // Waits for the job under way, then ends the thread.
    ~TMiniDownloadWorker();
    TMiniDownloadWorker(const TMiniDownloadWorker&) = delete;
    TMiniDownloadWorker& operator=(const TMiniDownloadWorker&) = delete;

    std::uint8_t Kind() const { return kind_; }
    // No job: the dispatcher may give it one.
    bool Idle() const { return !busy_; }
    // Gives the idle worker its job and wakes it.
    void Resume(std::unique_ptr<TMiniRequest> job);

private:
    void Run();

    IMiniDownloadHost& host_;
    const std::uint8_t kind_;
    std::atomic<bool> busy_{false};
    std::mutex lock_;
    std::condition_variable wake_;
    std::unique_ptr<TMiniRequest> job_;
    bool stop_ = false;
    std::unique_ptr<QThread> thread_;
};
