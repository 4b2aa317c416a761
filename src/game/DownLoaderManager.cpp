/*
 * Runs the local channel between the launcher and its game clients. Records that arrive on a
 * socket become TMiniRequest items in incoming_, and FileReady sends a notice to the connected
 * clients when a file is there. The sockets and sessionOf_ are used on this object's thread, while
 * the processing thread and the workers run beside it; unlockList_ and sessions_ are therefore
 * accessed under their own locks. Each session is given a bit of a 32-bit mask, by which unlock
 * entries record clients. Processing begins with a successful StartListening, and the destructor
 * ends the threads before it frees what they use.
 */
#include "game/DownLoaderManager.h"

#include "game/MiniClientLog.h"
#include "game/MiniResDescription.h"
#include "game/WIL.h"
#include "net/HttpCall.h"
#include "net/QtDebugLog.h"
#include "platform/PortProbe.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

constexpr int kFirstPort = 10000;
// A client is one bit in a std::uint32_t mask.
constexpr int kMaxClientBits = 32;

// A loopback address, so only programs on this machine can connect.
const QHostAddress& ChannelAddress()
{
    static const QHostAddress address(QStringLiteral("127.0.0.128"));
    return address;
}

// The list does not know the type of its items: the caller must name the type that was put in.
template <class T>
T* ItemAt(const TSortList& list, int index)
{
    return reinterpret_cast<T*>(list.Get(index));
}

template <class T>
void FreeAll(TDoubleList& list)
{
    // Comes before the count because OnRead adds its requests through AddPending.
    list.Flush();
    for (int i = 0; i < list.Count(); ++i) {
        delete ItemAt<T>(list, i);
    }
    list.Clear();
}

} // namespace

// Milliseconds of a clock that does not jump when the system time is set. The value wraps after
// about 49.7 days, so intervals must be taken by unsigned subtraction: from 4294967290 to 5 gives
// 11.
std::uint32_t SystemTick()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TDownLoaderManager::TDownLoaderManager(TDownLoaderOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), package_(std::make_unique<TMiniResFilePackage>())
{
    if (!options_.tick) {
        options_.tick = SystemTick;
    }
}

TDownLoaderManager::~TDownLoaderManager()
{
    // Must come first: the lists below are freed on the assumption that neither the processing
    // thread nor a worker still uses them.
    StopProcessing();
    FreeAll<TMiniRequest>(downloadQueue_);
    {
        const std::lock_guard guard(unlockList_.Lock);
        for (int i = 0; i < unlockList_.Count(); ++i) {
            delete static_cast<TUnlockEntry*>(unlockList_.Get(i));
        }
        unlockList_.Clear();
    }
    {
        const std::lock_guard guard(sessions_.Lock);
        for (int i = 0; i < sessions_.Count(); ++i) {
            auto* session = static_cast<TClientSession*>(sessions_.Get(i));
            // Going away: the closing connection must not call back into this object.
            session->Socket->disconnect(this);
            delete session;
        }
        sessions_.Clear();
    }
    sessionOf_.clear();
    FreeAll<TMiniRequest>(incoming_);
    delete server_;
    if (descriptionLoaded_) {
        // The registry points into the description that goes now.
        TWMImageLibManager::Instance().PartInfos.clear();
    }
    if (processingStarted_) {
        WriteMiniLog(QStringLiteral("=====微端下载器工作结束===== OneLoopMaxTime:") +
                     QString::number(cycleTimes_.OneLoopMaxTime));
        WriteMiniLog(QStringLiteral("m_MaxProcessMsgTime:%1 , m_MaxProcessDownloadListTime:%2 , "
                                    "m_MaxProcessUnlockListTime : %3 , m_MaxProcessRecentListTime : %4")
                         .arg(cycleTimes_.m_MaxProcessMsgTime)
                         .arg(cycleTimes_.m_MaxProcessDownloadListTime)
                         .arg(cycleTimes_.m_MaxProcessUnlockListTime)
                         .arg(cycleTimes_.m_MaxProcessRecentListTime));
    }
    FlushMiniLog();
}

void TDownLoaderManager::StopProcessing()
{
    // Set before the wake-up, so that the loop finds it when it leaves WaitForWork.
    stopProcessing_ = true;
    WakeProcessing();
    if (processing_) {
        processing_->requestInterruption();
        // Blocks until the current RunCycle has returned; only then may the workers be destroyed.
        processing_->wait();
    }
    // Each worker finishes the job under way (its transfer is cancelled) and ends.
    workers_.clear();
}

void TDownLoaderManager::SetResourceSource(const QUrl& descriptionAddress, const QString& gameFolder)
{
    descriptionAddress_ = descriptionAddress;
    gameFolder_ = gameFolder;
    // File names can then be appended directly: "D:/Game" becomes "D:/Game/". An empty folder
    // stays empty, since a lone slash would mean the root.
    if (!gameFolder_.isEmpty() && !gameFolder_.endsWith(QLatin1Char('/'))) {
        gameFolder_ += QLatin1Char('/');
    }
}

// ---- Socket side --------------------------------------------------------------------------------------

bool TDownLoaderManager::StartListening()
{
    // A repeated call keeps the running server and starts no second set of workers.
    if (listening_) {
        return true;
    }
    auto* server = new QTcpServer(this);
    // An int and not quint16, which would wrap from 65535 to 0 and never end the loop.
    int port = kFirstPort;
    for (; port <= 65535; ++port) {
        if (platform::IsPortInUse(port)) {
            continue;
        }
        if (server->listen(ChannelAddress(), static_cast<quint16>(port))) {
            break;
        }
        // Another program took the port between the probe and the bind (two launchers starting at once):
        // the next one will do.
        if (server->serverError() != QAbstractSocket::AddressInUseError) {
            break;
        }
    }
    // Reached after a successful listen, after another kind of error and after the last port, so
    // the server itself is asked.
    if (!server->isListening()) {
        DebugLogText(QStringLiteral("微端信道无法监听 127.0.0.128:%1 : %2").arg(port).arg(server->errorString()));
        delete server;
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, &TDownLoaderManager::OnNewConnection);
    // Set only once the server listens, and before the workers start. Port gives 0 and Broadcast
    // sends nothing while it is null.
    server_ = server;
    listening_ = true;
    DebugLogText(QStringLiteral("微端信道监听 127.0.0.128:%1").arg(port));

    // Nothing else would run the processing: it serves the clients from the moment they can connect.
    processingStarted_ = true;
    IMiniDownloadHost& host = *this;
    for (int i = 0; i < options_.normalWorkers; ++i) {
        workers_.push_back(std::make_unique<TMiniDownloadWorker>(host, 0));
    }
    for (int i = 0; i < options_.priorityWorkers; ++i) {
        workers_.push_back(std::make_unique<TMiniDownloadWorker>(host, 1));
    }
    // Without this option no thread is started here, and a cycle runs only when RunCycle is called
    // from elsewhere.
    if (options_.processingThread) {
        processing_.reset(QThread::create([this] {
            while (!stopProcessing_) {
                RunCycle();
                WaitForWork();
            }
        }));
        processing_->start();
    }
    return true;
}

quint16 TDownLoaderManager::Port() const
{
    return server_ != nullptr ? server_->serverPort() : 0;
}

int TDownLoaderManager::ConnectionCount() const
{
    return static_cast<int>(sessionOf_.size());
}

void TDownLoaderManager::OnNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto* session = new TClientSession;
        session->Socket = socket;
        session->Id = nextConnectionId_++;
        {
            const std::lock_guard guard(sessions_.Lock);
            // The new session takes the lowest bit that no other session holds: with bits 1 and 4
            // taken it gets 2. Searching and adding happen under one lock, so the bits cannot
            // change in between.
            std::uint32_t taken = 0;
            for (int i = 0; i < sessions_.Count(); ++i) {
                taken |= static_cast<TClientSession*>(sessions_.Get(i))->ClientBit;
            }
            for (int i = 0; i < kMaxClientBits; ++i) {
                if ((taken & (1U << i)) == 0) {
                    session->ClientBit = 1U << i;
                    break;
                }
            }
            sessions_.Add(session);
        }
        sessionOf_.insert(socket, session);
        clientMask_ |= session->ClientBit;
        {
            // A client that was not there when a file was completed does not hold up its release.
            const std::lock_guard guard(unlockList_.Lock);
            for (int i = 0; i < unlockList_.Count(); ++i) {
                static_cast<TUnlockEntry*>(unlockList_.Get(i))->RefreshedMask |= session->ClientBit;
            }
        }
        WriteMiniLog(QStringLiteral("通讯建立:") + QString::number(session->ClientBit));
        // Taken in a piece at a time: a client that sends megabytes at once must not make the launcher hold
        // them all before the framing can drop them, and the other clients get their turn in between.
        socket->setReadBufferSize(kMaxSessionBuffer);
        connect(socket, &QIODevice::readyRead, this, [this, socket] { OnRead(socket); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { OnDisconnected(socket); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [socket](QAbstractSocket::SocketError) {
            // Handled here: the connection is closed, and its disconnect cleans up.
            socket->abort();
        });
        emit ConnectionsChanged(ConnectionCount());
    }
    // The client mask changed: the unlock list is judged again.
    WakeProcessing();
}

void TDownLoaderManager::OnRead(QTcpSocket* socket)
{
    // Null once OnDisconnected has taken the session out; data that is reported later is ignored.
    TClientSession* session = sessionOf_.value(socket);
    if (session == nullptr) {
        return;
    }
    // Appended, because a record may arrive split over several reads.
    session->Buffer += socket->readAll();
    int surplus = 0;
    int taken = 0;
    TakeMiniRecords(session->Buffer, [&](const TMiniRecordBytes& record) {
        ++decoded_;
        // The limit is shared by all clients. Records beyond it are still taken out of the buffer
        // but are not decoded, only counted for the log line.
        if (waiting_ >= kMaxWaitingRequests) {
            ++surplus;
            return;
        }
        auto request = std::make_unique<TMiniRequest>(DecodeRequestRecord(record));
        // The id and not the pointer: OnDisconnected deletes the session while its requests may
        // still be waiting.
        request->Connection = session->Id;
        // Raised before the request is handed over, so it is already counted when the processing
        // thread picks it up.
        ++waiting_;
        ++taken;
        // The list holds plain pointers and owns the request from here on.
        incoming_.AddPending(request.release());
    });
    if (taken > 0) {
        WakeProcessing();
    }
    if (surplus > 0) {
        WriteMiniLog(QStringLiteral("客户端: %1 请求过多, 丢弃 %2 个请求").arg(session->ClientBit).arg(surplus));
    }
    // Checked after the complete records are gone, so only bytes that form no record count. The
    // connection stays open and starts again with an empty buffer.
    if (session->Buffer.size() > kMaxSessionBuffer) {
        WriteMiniLog(QStringLiteral("客户端: %1 缓冲超过 %2 字节未成帧, 丢弃")
                         .arg(session->ClientBit)
                         .arg(session->Buffer.size()));
        session->Buffer.clear();
    }
}

void TDownLoaderManager::OnDisconnected(QTcpSocket* socket)
{
    // Takes the entry out as well, so a second call for the same socket ends at the null check.
    TClientSession* session = sessionOf_.take(socket);
    if (session == nullptr) {
        return;
    }
    const std::uint32_t bit = session->ClientBit;
    clientMask_ &= ~bit;
    {
        const std::lock_guard guard(unlockList_.Lock);
        for (int i = 0; i < unlockList_.Count(); ++i) {
            // The bit becomes free for a later client, so no entry may keep the mark of this one.
            static_cast<TUnlockEntry*>(unlockList_.Get(i))->RefreshedMask &= ~bit;
        }
    }
    {
        const std::lock_guard guard(sessions_.Lock);
        // Out of the list before it is deleted, so SendToAll cannot meet a dead session.
        sessions_.Remove(session);
    }
    delete session;
    // Deferred because this runs inside a signal of the socket itself.
    socket->deleteLater();
    WakeProcessing();
    emit ConnectionsChanged(ConnectionCount());
}

void TDownLoaderManager::Broadcast(std::int32_t code, const QString& text)
{
    // Held until the frame is sent or queued, so that frames from several workers are queued one
    // after the other.
    const std::lock_guard guard(sendLock_);
    if (server_ == nullptr) {
        return;
    }
    const QByteArray frame = MiniFrame(EncodeNotificationRecord({code, text}));
    if (QThread::currentThread() == thread()) {
        SendToAll(frame);
    } else {
        // The sockets belong to the window's thread: the frame goes out there, in the order sent.
        QMetaObject::invokeMethod(
            this, [this, frame] { SendToAll(frame); }, Qt::QueuedConnection);
    }
}

void TDownLoaderManager::SendToAll(const QByteArray& frame)
{
    const std::lock_guard guard(sessions_.Lock);
    for (int i = 0; i < sessions_.Count(); ++i) {
        QTcpSocket* socket = static_cast<TClientSession*>(sessions_.Get(i))->Socket;
        // A socket that is closing can still have its session in the list; it is passed over.
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(frame);
        }
    }
}

// ---- Work of the download workers ---------------------------------------------------------------------

bool TDownLoaderManager::BeginFetch(const QString& name)
{
    // Test and insertion share one lock, so two workers cannot both claim a name. After true, the
    // name stays claimed until EndFetch is called.
    const std::lock_guard guard(fetchingLock_);
    if (fetching_.contains(name)) {
        return false;
    }
    fetching_.insert(name);
    return true;
}

void TDownLoaderManager::EndFetch(const QString& name)
{
    const std::lock_guard guard(fetchingLock_);
    fetching_.remove(name);
}

void TDownLoaderManager::FileReady(const QString& name)
{
    // The entry exists before the clients hear of the file, so one that reacts at once finds it
    // there.
    AddUnlockEntry(name);
    Broadcast(kReloadNotice, name);
}

void TDownLoaderManager::AddUnlockEntry(const QString& name)
{
    // Starts with no client marked as refreshed and with the current tick, from which its time-out
    // runs. The list owns the entry.
    auto* entry = new TUnlockEntry{name, 0, options_.tick()};
    {
        const std::lock_guard guard(unlockList_.Lock);
        unlockList_.Add(entry);
    }
    // Its time-out is a new deadline.
    WakeProcessing();
}

void TDownLoaderManager::WorkerIdle()
{
    WakeProcessing();
}

// Returns copies, so the caller can read them without the lock; later changes to the list do not
// show in them.
std::vector<TUnlockEntry> TDownLoaderManager::UnlockEntries()
{
    std::vector<TUnlockEntry> entries;
    const std::lock_guard guard(unlockList_.Lock);
    for (int i = 0; i < unlockList_.Count(); ++i) {
        entries.push_back(*static_cast<TUnlockEntry*>(unlockList_.Get(i)));
    }
    return entries;
}

TDownLoaderManager::TCycleTimes TDownLoaderManager::CycleTimes() const
{
    return cycleTimes_;
}

std::vector<QString> TDownLoaderManager::QueuedNames() const
{
    std::vector<QString> names;
    for (int i = 0; i < downloadQueue_.Count(); ++i) {
        names.push_back(ItemAt<TMiniRequest>(downloadQueue_, i)->Name);
    }
    return names;
}

int TDownLoaderManager::PendingRequestCount()
{
    // The counter that OnRead raises and holds against its limit, not the length of a list.
    return static_cast<int>(waiting_);
}
