/*
 * Listens on a free loopback port and turns the bytes of each connection into whole HTTP requests,
 * which are recorded and passed to the answer function. A new connection gets its own read
 * handler, and bytes that don't yet make a request wait in a property on the socket, so
 * connections don't mix. The recorded requests and the connection count cover all connections
 * together.
 */
#include "peers/ScriptedHttpPeer.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

namespace {

constexpr char kBufferProperty[] = "peerBuffer";

} // namespace

TScriptedHttpPeer::TScriptedHttpPeer(Answer answer, const QSslConfiguration* tls, QObject* parent)
    : QObject(parent), answer_(std::move(answer)), tls_(tls != nullptr)
{
    if (tls != nullptr) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    // Port 0 lets the system pick a free port, so peers can run side by side; Url reads the chosen
    // one back.
    if (!server_->listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("cannot listen on loopback");
    }
    // After the handshake, for TLS.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &TScriptedHttpPeer::OnNewConnection);
}

TScriptedHttpPeer::~TScriptedHttpPeer() = default;

QString TScriptedHttpPeer::Url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2")
               .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
               .arg(server_->serverPort()) +
           path;
}

void TScriptedHttpPeer::OnNewConnection()
{
    // The sockets stay children of the server until it goes: a silent peer holds its connections open.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        ++connections_;
        connect(socket, &QIODevice::readyRead, this, [this, socket] { OnRead(socket); });
        // Bytes that came in before the connect above have already had their readyRead, so they
        // are read here.
        if (socket->bytesAvailable() > 0) {
            OnRead(socket);
        }
    }
}

void TScriptedHttpPeer::OnRead(QTcpSocket* socket)
{
    QByteArray received = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    // One read can complete several requests or none; the rest is kept for the next read.
    while (const std::optional<peer::THttpRequest> request = peer::TakeHttpRequest(received)) {
        requests_.push_back(*request);
        if (answer_) {
            answer_(*request, *socket);
        }
    }
    socket->setProperty(kBufferProperty, received);
}
