/*
 * Wraps a QTcpSocket and its connect timer into four signals: Connected, Disconnected, Read and
 * Error. Open starts the timer and the attempt, and the attempt's end, whether connection, error
 * or time-out, stops the timer. The flag wasConnected_ records whether a connection was
 * established, which decides if falling back to the unconnected state is reported as Disconnected.
 */
#include "accounts/ClientSocket.h"

int socketerror::FromSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return kConnRefused;
    case QAbstractSocket::SocketTimeoutError:
        return kTimedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return kConnAborted;
    case QAbstractSocket::HostNotFoundError:
        return kHostNotFound;
    case QAbstractSocket::OperationError:
        return kNotASocket;
    case QAbstractSocket::AddressInUseError:
        return kAddressInUse;
    case QAbstractSocket::SocketAccessError:
        return kAccessDenied;
    case QAbstractSocket::SocketResourceError:
        return kNoBuffers;
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::SocketAddressNotAvailableError:
        return kInvalidArgument;
    // Errors without a case of their own, such as QAbstractSocket::NetworkError, become 10050.
    default:
        return kNetworkDown;
    }
}

TuClientSocket::TuClientSocket(QObject* parent) : QObject(parent)
{
    connectTimer_.setSingleShot(true);
    connectTimer_.setInterval(kDefaultConnectTimeoutMs);
    connect(&connectTimer_, &QTimer::timeout, this, &TuClientSocket::OnConnectTimeout);
    connect(&socket_, &QAbstractSocket::stateChanged, this, &TuClientSocket::OnStateChanged);
    connect(&socket_, &QAbstractSocket::errorOccurred, this, &TuClientSocket::OnError);
    connect(&socket_, &QIODevice::readyRead, this, &TuClientSocket::Read);
}

TuClientSocket::~TuClientSocket()
{
    // Disconnected first, because abort changes the state and would otherwise emit signals from an
    // object being destroyed.
    socket_.disconnect(this);
    connectTimer_.stop();
    socket_.abort();
}

void TuClientSocket::Open()
{
    socket_.abort();
    // Started after the abort, whose state change stops the timer, and before connectToHost, so an
    // early outcome can stop it.
    connectTimer_.start();
    socket_.connectToHost(address_, static_cast<quint16>(port_));
}

void TuClientSocket::Close()
{
    // An attempt under way ends as a disconnect too (the connection it would have become is closed);
    // an established connection reports its disconnect through the state change.
    const bool attemptUnderWay = !wasConnected_ && socket_.state() != QAbstractSocket::UnconnectedState;
    connectTimer_.stop();
    socket_.abort();
    // The flag was read before the abort, which resets the state. On a socket already closed
    // nothing is emitted.
    if (attemptUnderWay) {
        emit Disconnected();
    }
}

bool TuClientSocket::Active() const
{
    return socket_.state() == QAbstractSocket::ConnectedState;
}

QByteArray TuClientSocket::ReceiveText()
{
    return socket_.readAll();
}

bool TuClientSocket::SendText(const QByteArray& text)
{
    if (!Active()) {
        return false;
    }
    // True means the whole text was queued, not that the peer received it.
    return socket_.write(text) == text.size();
}

void TuClientSocket::OnStateChanged(QAbstractSocket::SocketState state)
{
    if (state == QAbstractSocket::ConnectedState) {
        connectTimer_.stop();
        wasConnected_ = true;
        emit Connected();
    } else if (state == QAbstractSocket::UnconnectedState) {
        connectTimer_.stop();
        // A failed attempt also ends unconnected, but is reported through Error alone. The flag is
        // cleared before the signal so a slot may reopen the socket.
        if (wasConnected_) {
            wasConnected_ = false;
            emit Disconnected();
        }
    }
}

void TuClientSocket::OnError(QAbstractSocket::SocketError error)
{
    // The peer closing an established connection is its disconnect, which follows at once; it is not
    // an error of its own.
    if (error == QAbstractSocket::RemoteHostClosedError && wasConnected_) {
        return;
    }
    connectTimer_.stop();
    emit Error(socketerror::FromSocketError(error));
}

void TuClientSocket::OnConnectTimeout()
{
    // No connection was established, so this abort emits no Disconnected and the time-out is
    // reported once.
    socket_.abort();
    emit Error(socketerror::kTimedOut);
}
