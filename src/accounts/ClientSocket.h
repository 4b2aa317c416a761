#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

// Socket error codes of the login-server connection, in the numbering the status texts are keyed on.
namespace socketerror {
inline constexpr int kNotASocket = 10038;   // an operation on a closed socket
inline constexpr int kConnAborted = 10053;  // the connection was reset or closed by the peer
inline constexpr int kTimedOut = 10060;     // no answer to the connection attempt
inline constexpr int kConnRefused = 10061;  // nobody listens on the port
inline constexpr int kHostNotFound = 11001; // the name does not resolve
inline constexpr int kNetworkDown = 10050;  // any other network failure
inline constexpr int kAddressInUse = 10048; // bind: address already in use
inline constexpr int kAccessDenied = 10013; // bind: permission
inline constexpr int kNoBuffers = 10055;    // out of resources
inline constexpr int kInvalidArgument = 10022;

// The code of a Qt socket error.
int FromSocketError(QAbstractSocket::SocketError error);
} // namespace socketerror

// Non-blocking, event-driven TCP client socket: set address and port, open, and the four events
// connect, disconnect, read and error. Texts are 8-bit. The peer closing an established connection is
// reported as a disconnect alone, not as an error first.
class TuClientSocket : public QObject
{
    Q_OBJECT

public:
    // Without an answer a connection attempt waits for the system's own limit (minutes); ours is shorter.
    static constexpr int kDefaultConnectTimeoutMs = 20000;

    explicit TuClientSocket(QObject* parent = nullptr);
    // Closes without reporting: the owner is going away.
    ~TuClientSocket() override;

    void SetAddress(const QString& address) { address_ = address; }
    void SetPort(int port) { port_ = port; }
    void SetConnectTimeout(int milliseconds) { connectTimer_.setInterval(milliseconds); }
    const QString& Address() const { return address_; }
    int Port() const { return port_; }

    // Starts connecting; the outcome arrives as Connected or Error. An address that is not an IP
    // address is resolved by the socket itself, without blocking.
    void Open();
    // Closes at once; a connection that was established or an attempt under way reports Disconnected.
    void Close();
    // Connected (and not closed since).
    bool Active() const;

    // Everything received and not yet taken.
    QByteArray ReceiveText();
    // Queues the text for sending; false when the socket is not connected.
    bool SendText(const QByteArray& text);

    QTcpSocket& Socket() { return socket_; }

signals:
    void Connected();
    void Disconnected();
    void Read();
    void Error(int code);

private:
    void OnStateChanged(QAbstractSocket::SocketState state);
    void OnError(QAbstractSocket::SocketError error);
    void OnConnectTimeout();

    QTcpSocket socket_;
    QTimer connectTimer_;
    QString address_;
    int port_ = 0;
    bool wasConnected_ = false;
};
