/*
 * Wraps Qt's TCP server so that its user gets the events of all connections from one object. Each
 * accepted socket is put into a TuServerClientSocket, which turns the socket's signals into its
 * own; TuServerSocket passes these on and lists the open connections. A connection leaves the list
 * before its end is reported. Address and port take effect at the next Open.
 */
#include "accounts/ServerSocket.h"

#include "accounts/ClientSocket.h"

#include <QElapsedTimer>

#include <algorithm>

TuServerClientSocket::TuServerClientSocket(QTcpSocket* socket, QObject* parent) : QObject(parent), socket_(socket)
{
    // The socket arrives as a child of the QTcpServer; taking it over ties its lifetime to this
    // object.
    socket_->setParent(this);
    QElapsedTimer clock;
    clock.start();
    CreateTick = clock.msecsSinceReference();
    connect(socket_, &QIODevice::readyRead, this, [this] { emit Read(this); });
    connect(socket_, &QAbstractSocket::disconnected, this, [this] { emit Disconnected(this); });
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The end of the peer's stream is reported as a disconnect, not as an error.
        if (error != QAbstractSocket::RemoteHostClosedError) {
            emit Error(this, socketerror::FromSocketError(error));
        }
    });
}

QByteArray TuServerClientSocket::ReceiveText()
{
    // TCP keeps no message boundaries: one message may arrive over several Read signals, or
    // several in one.
    return socket_->readAll();
}

bool TuServerClientSocket::SendText(const QByteArray& text)
{
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        return false;
    }
    // True means that Qt took all the bytes for sending, not that the peer has them.
    return socket_->write(text) == text.size();
}

void TuServerClientSocket::Close()
{
    socket_->disconnectFromHost();
}

TuServerSocket::TuServerSocket(QObject* parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &TuServerSocket::OnNewConnection);
}

TuServerSocket::~TuServerSocket()
{
    // The connections are children of this object; their disconnect signals must not reach a half-gone
    // server.
    for (TuServerClientSocket* client : connections_) {
        client->disconnect(this);
    }
}

bool TuServerSocket::Open()
{
    // With port 0 the system picks a free port, which Port() then returns.
    return server_.listen(address_, static_cast<quint16>(port_));
}

void TuServerSocket::Close()
{
    server_.close();
    // Closing emits the disconnects, which shrink the list.
    const std::vector<TuServerClientSocket*> open = connections_;
    for (TuServerClientSocket* client : open) {
        client->Close();
    }
}

TuServerClientSocket* TuServerSocket::Connections(int index) const
{
    if (index < 0 || index >= ActiveConnections()) {
        return nullptr;
    }
    return connections_[static_cast<std::size_t>(index)];
}

void TuServerSocket::OnNewConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto* client = new TuServerClientSocket(socket, this);
        connections_.push_back(client);
        connect(client, &TuServerClientSocket::Read, this, &TuServerSocket::ClientRead);
        connect(client, &TuServerClientSocket::Error, this, &TuServerSocket::ClientError);
        connect(client, &TuServerClientSocket::Disconnected, this, &TuServerSocket::OnDisconnected);
        // Emitted once the client is listed and wired, so a handler can already find it with
        // Connections() or close it.
        emit ClientConnect(client);
    }
}

void TuServerSocket::OnDisconnected(TuServerClientSocket* client)
{
    const auto found = std::find(connections_.begin(), connections_.end(), client);
    if (found == connections_.end()) {
        return;
    }
    connections_.erase(found);
    emit ClientDisconnect(client);
    // The client's own signal led here, so deleting it at once would destroy an object that is
    // still emitting.
    client->deleteLater();
}

bool IsPortInUse(int port)
{
    QTcpServer probe;
    if (probe.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port))) {
        probe.close();
        return false;
    }
    // A port the user has no right to bind fails with another error and answers false.
    return probe.serverError() == QAbstractSocket::AddressInUseError;
}
