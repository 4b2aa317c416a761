#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class IServerDirectoryHost;
class IStatusSink;
class QThread;
class TSignedDocumentCall;
struct DocumentTrust;

// The three addresses of the mod information document: main and two backups.
struct ServerListAddresses
{
    QString main;
    QString backup1;
    QString backup2;
};

// Fetches the operator's server directory: the mod information from the main address or a backup, as a
// request on the window's thread that nothing waits for; then the JSON server list on a worker thread,
// whose text comes back to the window's thread to be loaded and shown. With no address, or "local", the
// three local test servers are shown instead, without any network traffic.
class TServerListRetrieval : public QObject
{
    Q_OBJECT

public:
    // The addresses are read afresh at every CheckServerInfo (from the embedded record, in the launcher).
    using AddressSource = std::function<ServerListAddresses()>;

    TServerListRetrieval(IServerDirectoryHost& host, IStatusSink& status, AddressSource addresses,
                         QObject* parent = nullptr);
    // Stops a running server list download and waits for its thread.
    ~TServerListRetrieval() override;

    // Fetches the mod information and starts the server list download; done(true) when the server
    // directory is loaded or being loaded, done(false) when no server list address could be obtained.
    // done comes later, from the event loop, once. False (and no done) while a check runs.
    bool CheckServerInfo(std::function<void(bool loaded)> done);
    // Stops the check and the server list download: no more statuses, no tree, no done.
    void Cancel();
    bool Checking() const { return call_ != nullptr || checkDone_ != nullptr; }
    // Starts the background download of the server list.
    void DownLoadSrvList(const QString& address);

    // A launcher with operator keys: both documents must be signed (TSignedDocumentCall). A refused mod
    // information counts as an address that failed; a refused server list as one that could not be fetched.
    void SetDocumentTrust(std::shared_ptr<const DocumentTrust> trust) { trust_ = std::move(trust); }

    // Both requests give up when no byte arrives for this long (15 s unless set).
    void SetTransferTimeout(std::chrono::milliseconds timeout) { transferTimeout_ = timeout; }
    // Both requests give up on an answer larger than this (64 MiB unless set).
    void SetMaxResponseBytes(qint64 bytes) { maxResponseBytes_ = bytes; }

    // HTTP requests started so far (both kinds).
    int RequestCount() const { return requestCount_; }
    // Whether a server list download is still on its way.
    bool DownloadRunning() const;

signals:
    // The server list download has ended, after its text was loaded and shown (loaded) or after the
    // failure was logged (not loaded).
    void ServerListDone(bool loaded);

private:
    void LoadLocalTestServers();
    // Requests the mod information from the address at `index` of the three (RequestModList).
    void RequestModList(int index);
    void ModListAnswered(int index);
    // Processes a mod information answer; true when it loaded.
    bool LoadModList(const QString& address, const QByteArray& body);
    // The address at `index` failed: its status, then the next address or the end of the check.
    void ModListFailed(int index);
    void FinishCheck();
    // On the window's thread: loads the downloaded text and shows it.
    void LoadDownloadedServerList(const QString& text);

    IServerDirectoryHost& host_;
    IStatusSink& status_;
    AddressSource addresses_;
    std::chrono::milliseconds transferTimeout_{15000};
    qint64 maxResponseBytes_ = 64LL * 1024 * 1024;
    ServerListAddresses checked_;
    std::function<void(bool)> checkDone_;
    std::shared_ptr<const DocumentTrust> trust_;
    TSignedDocumentCall* call_ = nullptr;
    bool cancelled_ = false;
    int requestCount_ = 0;
    QList<QPointer<QThread>> workers_;
};

// The addresses of the launcher's embedded record, read again on every call: the retrieval's address
// source in the launcher (ServerListAddresses.cpp).
ServerListAddresses ReadServerListAddresses();
