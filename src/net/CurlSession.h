#pragma once

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <map>
#include <memory>

class QNetworkAccessManager;
class QSocketNotifier;
class TCurlTransfer;

// The libcurl side of a network access manager: one multi handle driven by the event loop of the
// manager's thread (socket notifiers and a timer, no thread of its own), whose connection cache the
// transfers of that thread share. It lives as a child of the manager and goes with it.
class TCurlSession : public QObject
{
    Q_OBJECT

public:
    // The manager's session, made on first use; call on the manager's thread.
    static TCurlSession& Of(QNetworkAccessManager& manager);

    // Transfers still running hear SessionGone.
    ~TCurlSession() override;

    // Adds the transfer's easy handle; its end comes through TCurlTransfer::Done.
    bool Add(TCurlTransfer& transfer);
    // Takes the handle out again (outside curl's callbacks only).
    void Remove(TCurlTransfer& transfer);
    // Inside curl_multi_socket_action: handles may not be taken out now.
    bool Acting() const { return acting_; }

private:
    explicit TCurlSession(QObject* parent);

    static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int OnTimer(CURLM* multi, long milliseconds, void* self);
    void Watch(curl_socket_t socket, int what);
    void Act(curl_socket_t socket, int events);
    void DeliverEnds();

    struct Watcher
    {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    CURLM* multi_ = nullptr;
    QTimer timer_;
    std::map<curl_socket_t, Watcher> watchers_;
    std::map<CURL*, TCurlTransfer*> transfers_;
    bool acting_ = false;
};
