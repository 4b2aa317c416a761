/*
 * Plays the server end of the login protocol and records what clients send. A new connection gets
 * a challenge enciphered with the first key; its bytes are cut into frames at '!', and the first
 * frame must hold the double MD5 of that challenge, enciphered with the second key. Later frames
 * are split into header and fields and logged. Connection records live until the destructor, even
 * when their socket is gone, so code that walks them checks the socket first.
 */
#include "peers/LoginServerSimulator.h"

#include "deployment/DeploymentSettings.h"
#include "peers/PeerCoding.h"
#include "support/Digests.h"
#include "support/KeyTextCipher.h"
#include "support/TextUtf.h"

#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

// Returns an owning copy, so the result does not depend on the byte array staying alive.
std::string View(const QByteArray& bytes)
{
    return bytes.toStdString();
}

} // namespace

TLoginServerSimulator::TLoginServerSimulator(std::string transportKeyText, QObject* parent)
    : QObject(parent), transportKey_(std::move(transportKeyText))
{
    handshakeKey1_ = Utf16ToUtf8(DecipherTextLongKey(deployment::kHandshakeKeyText1));
    handshakeKey2_ = Utf16ToUtf8(DecipherTextLongKey(deployment::kHandshakeKeyText2));
    connect(&server_, &QTcpServer::newConnection, this, &TLoginServerSimulator::OnNewConnection);
}

TLoginServerSimulator::~TLoginServerSimulator()
{
    for (TConnection* connection : connections_) {
        if (connection->socket) {
            // No signal from the dying socket may reach OnRead, whose lambda holds the connection
            // deleted below.
            connection->socket->disconnect(this);
            delete connection->socket;
        }
        delete connection;
    }
}

// The first key is used when a connection arrives, the second when its answer is checked, so a
// change in between mixes old and new keys in one handshake.
void TLoginServerSimulator::SetHandshakeKeys(std::string key1, std::string key2)
{
    handshakeKey1_ = std::move(key1);
    handshakeKey2_ = std::move(key2);
}

bool TLoginServerSimulator::Listen(quint16 port)
{
    return server_.listen(QHostAddress::LocalHost, port);
}

void TLoginServerSimulator::Stop()
{
    server_.close();
    CloseConnections();
}

int TLoginServerSimulator::ConnectionCount() const
{
    // Records of departed clients stay in the list, so its size alone would count too many.
    return static_cast<int>(std::count_if(connections_.begin(), connections_.end(), [](const TConnection* c) {
        return c->socket && c->socket->state() == QAbstractSocket::ConnectedState;
    }));
}

// Only the header is coded here. The body goes in as given, and a '!' inside it would end the
// frame early.
QByteArray TLoginServerSimulator::MessageFrame(int ident, std::int32_t recog, const QByteArray& body) const
{
    return '#' + peer::EncodeHeader(ident, recog, transportKey_) + body + '!';
}

void TLoginServerSimulator::SendMessage(int ident, std::int32_t recog, const QByteArray& body)
{
    const QByteArray frame = MessageFrame(ident, recog, body);
    for (TConnection* connection : connections_) {
        if (connection->socket && connection->passed) {
            connection->socket->write(frame);
        }
    }
}

qint64 TLoginServerSimulator::PendingBytes() const
{
    qint64 pending = 0;
    for (const TConnection* connection : connections_) {
        if (connection->socket) {
            pending += connection->socket->bytesToWrite();
        }
    }
    return pending;
}

void TLoginServerSimulator::SendRaw(const QByteArray& bytes)
{
    for (TConnection* connection : connections_) {
        if (connection->socket) {
            connection->socket->write(bytes);
        }
    }
}

void TLoginServerSimulator::CloseConnections()
{
    for (TConnection* connection : connections_) {
        if (connection->socket) {
            connection->socket->flush();
            // The socket is deleted later, from the event loop, once disconnected, so this loop
            // does not lose it midway.
            connection->socket->disconnectFromHost();
        }
    }
}

void TLoginServerSimulator::OnNewConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // On the heap, because the read lambda keeps this pointer while the vector grows.
        auto* connection = new TConnection;
        connection->socket = socket;
        connections_.push_back(connection);
        connect(socket, &QIODevice::readyRead, this, [this, connection] { OnRead(*connection); });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);

        // The challenge: a fresh text enciphered with the first handshake key, coded, framed.
        challenge_ = QByteArray::fromStdString("challenge-" + NewHexId());
        // The check uses this copy, because challenge_ is overwritten by the next connection.
        connection->challenge = challenge_;
        QByteArray frame;
        try {
            const std::string enciphered = EncipherText(Utf8ToUtf16(View(challenge_)), handshakeKey1_);
            frame = '#' + peer::Encode(QByteArray::fromStdString(enciphered)) + '!';
        } catch (const std::exception&) {
            frame = QByteArrayLiteral("#!"); // no usable key: the client cannot answer
        }
        if (splitChallenge_) {
            const qsizetype half = frame.size() / 2;
            socket->write(frame.left(half));
            socket->flush();
            // With the socket as context, the second half is dropped if the socket is destroyed
            // within the 50 ms.
            QTimer::singleShot(50, socket, [socket, rest = frame.mid(half)] { socket->write(rest); });
        } else {
            socket->write(frame);
        }
    }
}

void TLoginServerSimulator::OnRead(TConnection& connection)
{
    connection.buffer += connection.socket->readAll();
    qsizetype bang;
    // One read may hold part of a frame or several: a tail without '!' waits in the buffer, and a
    // request right behind a good answer is handled in the same pass.
    while ((bang = connection.buffer.indexOf('!')) >= 0) {
        const QByteArray frame = connection.buffer.left(bang);
        connection.buffer.remove(0, bang + 1);
        const qsizetype hash = frame.indexOf('#');
        if (hash < 0) {
            continue;
        }
        const QByteArray content = frame.mid(hash + 1);
        if (!connection.passed) {
            CheckHandshake(connection, content);
            if (!connection.passed) {
                return;
            }
        } else {
            HandleRequest(content);
        }
    }
}

void TLoginServerSimulator::CheckHandshake(TConnection& connection, const QByteArray& frame)
{
    // "<digit><coded response>"
    bool passed = false;
    try {
        const std::string enciphered = peer::Decode(frame.mid(1)).toStdString();
        const std::string answer = Utf16ToUtf8(DecipherText(enciphered, handshakeKey2_));
        passed = answer == MD5OfText(MD5OfText(View(connection.challenge)));
    } catch (const std::exception&) {
        passed = false;
    }
    if (passed) {
        connection.passed = true;
        ++handshakesPassed_;
    } else {
        ++handshakesFailed_;
        connection.socket->disconnectFromHost();
    }
    emit HandshakeChecked(passed);
}

void TLoginServerSimulator::HandleRequest(const QByteArray& frame)
{
    TRequest request;
    request.sequence = frame.isEmpty() ? -1 : frame[0] - '0';
    const QByteArray message = frame.mid(1);
    request.ident = peer::DecodeHeader(message, transportKey_).ident;
    // The 32-byte header takes 44 characters: ten groups of three bytes and one padded group of
    // two, at four characters each.
    const QByteArray body = message.mid(44);
    // Splitting an empty body would give one empty field instead of none.
    if (!body.isEmpty()) {
        for (const QByteArray& field : body.split(deployment::kAccountFieldSeparator[0])) {
            request.fields.push_back(QString::fromUtf8(peer::Decode(field)));
        }
    }
    requests_.push_back(request);
    emit RequestReceived();
}
