#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <array>
#include <cstdint>
#include <vector>

// One accepted connection of a TuServerSocket, with the per-connection fields its user keeps on it.
class TuServerClientSocket : public QObject
{
    Q_OBJECT

public:
    TuServerClientSocket(QTcpSocket* socket, QObject* parent);

    QByteArray ReceiveText();
    // False when the connection is no longer open.
    bool SendText(const QByteArray& text);
    void Close();
    QHostAddress PeerAddress() const { return socket_->peerAddress(); }
    int PeerPort() const { return socket_->peerPort(); }

    // Per-connection fields, free for the user of the server socket.
    std::int32_t Ident = -1;
    // Milliseconds since an arbitrary epoch (monotonic), taken when the connection was accepted.
    std::int64_t CreateTick = 0;
    std::uint8_t Flag = 0;
    std::array<QByteArray, 4> Texts;
    std::uint8_t Flag2 = 0;
    std::int32_t Counter = 0;
    // Not owned: whatever the user attaches to the connection.
    void* Data = nullptr;

signals:
    void Read(TuServerClientSocket* client);
    void Disconnected(TuServerClientSocket* client);
    void Error(TuServerClientSocket* client, int code);

private:
    QTcpSocket* socket_;
};

// Event-driven listening socket whose connections are TuServerClientSockets. A connection is reported
// by ClientConnect, its data by ClientRead, its end by ClientDisconnect (after which it is deleted
// later by the event loop: do not keep it), its errors by ClientError.
class TuServerSocket : public QObject
{
    Q_OBJECT

public:
    explicit TuServerSocket(QObject* parent = nullptr);
    ~TuServerSocket() override;

    void SetAddress(const QHostAddress& address) { address_ = address; }
    void SetPort(int port) { port_ = port; }
    // Starts listening; false when the address cannot be bound (ErrorString() tells why).
    bool Open();
    // Stops listening and closes every connection.
    void Close();
    bool Active() const { return server_.isListening(); }
    int Port() const { return server_.serverPort(); }
    QString ErrorString() const { return server_.errorString(); }

    int ActiveConnections() const { return static_cast<int>(connections_.size()); }
    // Nothing when the index is outside 0 .. ActiveConnections() - 1.
    TuServerClientSocket* Connections(int index) const;

signals:
    void ClientConnect(TuServerClientSocket* client);
    void ClientRead(TuServerClientSocket* client);
    void ClientDisconnect(TuServerClientSocket* client);
    void ClientError(TuServerClientSocket* client, int code);

private:
    void OnNewConnection();
    void OnDisconnected(TuServerClientSocket* client);

    QTcpServer server_;
    QHostAddress address_ = QHostAddress::Any;
    int port_ = 0;
    std::vector<TuServerClientSocket*> connections_;
};

// Whether a TCP port is taken: binds a fresh socket to it on all local addresses and answers true only
// when that fails because the address is in use (any other failure answers false).
bool IsPortInUse(int port);
