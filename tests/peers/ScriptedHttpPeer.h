#pragma once

#include "peers/HttpPeer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

// A web server on a loopback port that answers as the test tells it, for what nginx will not do: say
// nothing at all, trickle, stream without a length, echo a POST, serve TLS with a certificate of the
// test's own.
class TScriptedHttpPeer : public QObject
{
    Q_OBJECT

public:
    // Called for every complete request with the socket to answer on.
    using Answer = std::function<void(const peer::THttpRequest& request, QTcpSocket& socket)>;

    // Without an answer the peer takes connections and never sends a byte. With a TLS configuration it
    // serves https. Throws when it cannot listen.
    explicit TScriptedHttpPeer(Answer answer = {}, const QSslConfiguration* tls = nullptr, QObject* parent = nullptr);
    ~TScriptedHttpPeer() override;

    // "http(s)://127.0.0.1:<port>" + path
    QString Url(const QString& path) const;
    int Connections() const { return connections_; }
    const std::vector<peer::THttpRequest>& Requests() const { return requests_; }

private:
    void OnNewConnection();
    void OnRead(QTcpSocket* socket);

    Answer answer_;
    bool tls_ = false;
    std::unique_ptr<QTcpServer> server_;
    int connections_ = 0;
    std::vector<peer::THttpRequest> requests_;
};
