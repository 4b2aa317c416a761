#pragma once

#include "game/MiniDownloadWorker.h"
#include "game/MiniRecords.h"
#include "game/MiniResFileInfo.h"
#include "support/DoubleList.h"
#include "support/GList.h"
#include "support/SyncObj.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct DocumentTrust;

class QTcpServer;
class QTcpSocket;
class QThread;

// A 32-bit millisecond tick that wraps around, like the system's tick count; differences are taken
// unsigned.
using TTickSource = std::function<std::uint32_t()>;
std::uint32_t SystemTick();

// A file just completed, waiting until every connected client has reloaded it.
struct TUnlockEntry
{
    QString Name;
    // The bits of the clients that have reloaded it (and of those that joined after it was made).
    std::uint32_t RefreshedMask = 0;
    std::uint32_t Tick = 0;
};

struct TDownLoaderOptions
{
    // Empty: SystemTick.
    TTickSource tick;
    // False: nobody runs the processing cycle but the owner, through RunCycle (tests, benchmarks).
    bool processingThread = true;
    // Normal workers come first in the worker list, then the priority workers.
    int normalWorkers = 4;
    int priorityWorkers = 2;
    std::chrono::milliseconds transferTimeout{15000};
    // A failed description download is tried again after this long.
    std::uint32_t descriptionRetryMs = 10000;
    // Told on the processing thread each time the description could not be downloaded or read.
    std::function<void()> descriptionFailed;
    // A launcher with operator keys: the description must be signed, and every file it names is checked
    // against its SHA-256. Empty without keys.
    std::shared_ptr<const DocumentTrust> trust;
};

// The launcher's side of the micro-client channel: a local socket on 127.0.0.128 that the running game
// clients connect to. They ask for the pieces of image libraries, the sounds and the files they lack; a
// processing thread checks every request against the resource description, drops those already being
// served, hands the others to download workers, and releases a completed file once every client has
// reloaded it. The launcher also tells every client its own notices.
//
// Threads: the socket side runs on the thread that made the manager (the window's); the processing cycle
// on its own thread; each worker on its own. Incoming requests go from the socket side to the processing
// thread through Incoming; the unlock list and the sessions are shared under their locks; notifications
// go out whole, one after the other, under the send lock.
class TDownLoaderManager : public QObject, private IMiniDownloadHost
{
    Q_OBJECT

public:
    explicit TDownLoaderManager(TDownLoaderOptions options = {}, QObject* parent = nullptr);
    // Stops the processing thread and the workers, frees what is still queued, closes every connection and
    // logs the slowest cycle.
    ~TDownLoaderManager() override;
    TDownLoaderManager(const TDownLoaderManager&) = delete;
    TDownLoaderManager& operator=(const TDownLoaderManager&) = delete;

    // Where the resources come from: the description's address (the parts and ".z" files lie beside it)
    // and the game folder they go to. Set before StartListening; without an address the description stays
    // empty and every request is dropped.
    void SetResourceSource(const QUrl& descriptionAddress, const QString& gameFolder);

    // Listens on 127.0.0.128 at the first port from 10000 up that is not in use, and starts the processing
    // (thread and workers). False, without a server, when it cannot listen.
    bool StartListening();
    bool IsListening() const { return listening_; }
    quint16 Port() const;
    int ConnectionCount() const;

    // Sends the notice to every connected client, in the order they connected. Any thread.
    void Broadcast(std::int32_t code, const QString& text);
    void Notify(std::int32_t code) { Broadcast(code, QString()); }

    // One processing cycle, as the processing thread runs it every millisecond.
    void RunCycle();
    // Fills the description from the document (instead of fetching it). Before requests are processed.
    bool LoadDescription(const QByteArray& document);

    // For the processing side (tests, benchmarks): on the processing thread only.
    TMiniResFilePackage& Package() { return *package_; }
    // The names waiting for a worker, in order (the main list only).
    std::vector<QString> QueuedNames() const;
    // Requests received and not yet processed.
    int PendingRequestCount();
    std::uint32_t ClientMask() const { return clientMask_; }
    std::vector<TUnlockEntry> UnlockEntries();
    // Makes an unlock entry, as a worker does when it has completed a file.
    void AddUnlockEntry(const QString& name);
    // Requests decoded since the start (benchmarks).
    std::uint64_t DecodedRequestCount() const { return decoded_; }
    std::uint64_t ProcessedRequestCount() const { return processed_; }

    struct TCycleTimes
    {
        std::uint32_t OneLoopMaxTime = 0;
        std::uint32_t m_MaxProcessMsgTime = 0;
        std::uint32_t m_MaxProcessDownloadListTime = 0;
        std::uint32_t m_MaxProcessUnlockListTime = 0;
        std::uint32_t m_MaxProcessRecentListTime = 0;
    };
    TCycleTimes CycleTimes() const;

    // A session's buffer grows no further than this: beyond it the buffered text is dropped.
    static constexpr qsizetype kMaxSessionBuffer = 64 * 1024;
    // Requests waiting for the processing thread at most; clients that send faster lose the surplus.
    static constexpr std::int64_t kMaxWaitingRequests = 100000;

signals:
    // A client connected or left (connection count changed); on the socket's thread.
    void ConnectionsChanged(int count);

private:
    // One connected client.
    struct TClientSession
    {
        QTcpSocket* Socket = nullptr;
        // Received text not yet framed.
        QByteArray Buffer;
        // One bit, or 0 when all 32 were taken.
        std::uint32_t ClientBit = 0;
        // What the requests of this connection carry to name it.
        quint64 Id = 0;
    };

    // Socket side.
    void OnNewConnection();
    void OnRead(QTcpSocket* socket);
    void OnDisconnected(QTcpSocket* socket);
    void SendToAll(const QByteArray& frame);

    // Processing side.
    void ProcessIncoming();
    void ProcessImagePart(std::unique_ptr<TMiniRequest>& request);
    void ProcessPlainFile(std::unique_ptr<TMiniRequest>& request, const QString& fileName);
    void ProcessReloaded(const TMiniRequest& request);
    void Queue(std::unique_ptr<TMiniRequest> request, bool plainFile);
    void DispatchDownloads();
    void ProcessUnlockList();
    void ExpireRecent();
    void EnsureDescription();
    void ReportDescriptionFailure() const;
    void StopProcessing();

    // IMiniDownloadHost
    const TMiniResFilePackage& Package() const override { return *package_; }
    QUrl ResourceBase() const override { return descriptionAddress_; }
    QString GameFolder() const override { return gameFolder_; }
    std::chrono::milliseconds TransferTimeout() const override { return options_.transferTimeout; }
    bool RequireSha256() const override { return options_.trust != nullptr; }
    bool BeginFetch(const QString& name) override;
    void EndFetch(const QString& name) override;
    void FileReady(const QString& name) override;

    TDownLoaderOptions options_;
    std::unique_ptr<TMiniResFilePackage> package_;
    QUrl descriptionAddress_;
    QString gameFolder_;
    bool descriptionLoaded_ = false;
    std::uint32_t lastDescriptionAttempt_ = 0;
    bool descriptionAttempted_ = false;

    std::vector<std::unique_ptr<TMiniDownloadWorker>> workers_;
    QHash<QString, std::uint32_t> recent_;
    TDoubleList downloadQueue_;
    TGList unlockList_;
    TDoubleList incoming_;
    QTcpServer* server_ = nullptr;
    std::atomic<std::uint32_t> clientMask_{0};
    bool listening_ = false;
    std::uint32_t lastExpiry_ = 0;
    std::uint32_t lastUnlockPass_ = 0;
    TCycleTimes cycleTimes_;
    TGList sessions_;
    TFixedCriticalSection sendLock_;
    quint64 nextConnectionId_ = 1;

    std::mutex fetchingLock_;
    QSet<QString> fetching_;

    // The session of each connection, on the socket's thread only.
    QHash<QTcpSocket*, TClientSession*> sessionOf_;
    std::unique_ptr<QThread> processing_;
    std::atomic<bool> stopProcessing_{false};
    std::atomic<std::uint64_t> decoded_{0};
    std::atomic<std::int64_t> waiting_{0};
    std::uint64_t processed_ = 0;
    bool processingStarted_ = false;
};
