#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <string>
#include <vector>

// The operator's login server as the launcher meets it, on a loopback port: sends a handshake
// challenge to every new connection, checks the answer (closing the connection when it is wrong),
// answers with framed 44-character message headers, records the account requests it receives, and can
// misbehave on demand.
class TLoginServerSimulator : public QObject
{
    Q_OBJECT

public:
    // A request frame the server received after the handshake.
    struct TRequest
    {
        int sequence = -1;
        int ident = 0;
        QStringList fields;
    };

    // Transport key: the plain 8-bit key text of the message headers (the launcher gets it enciphered
    // in the server entry). Handshake keys: the plain key texts; by default the deployment's.
    explicit TLoginServerSimulator(std::string transportKeyText, QObject* parent = nullptr);
    ~TLoginServerSimulator() override;

    void SetHandshakeKeys(std::string key1, std::string key2);
    // Send the challenge in two pieces, some milliseconds apart.
    void SetSplitChallenge(bool split) { splitChallenge_ = split; }

    // On 127.0.0.1; port 0 picks a free one.
    bool Listen(quint16 port = 0);
    quint16 Port() const { return server_.serverPort(); }
    // Stops listening and closes every connection.
    void Stop();

    int ConnectionCount() const;
    int HandshakesPassed() const { return handshakesPassed_; }
    int HandshakesFailed() const { return handshakesFailed_; }
    const std::vector<TRequest>& Requests() const { return requests_; }
    const QByteArray& LastChallenge() const { return challenge_; }

    // To every connection that passed the handshake: a message header with the identifier and result
    // code, followed by an optional body.
    void SendMessage(int ident, std::int32_t recog, const QByteArray& body = {});
    // To every connection: raw bytes.
    void SendRaw(const QByteArray& bytes);
    // Bytes written to the connections that have not left yet, for a flood that keeps pace with the reader.
    qint64 PendingBytes() const;
    // Closes every connection from this side.
    void CloseConnections();

    // The frame of a message as SendMessage writes it.
    QByteArray MessageFrame(int ident, std::int32_t recog, const QByteArray& body = {}) const;

signals:
    void HandshakeChecked(bool passed);
    void RequestReceived();

private:
    struct TConnection
    {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        bool passed = false;
        QByteArray challenge;
    };

    void OnNewConnection();
    void OnRead(TConnection& connection);
    void CheckHandshake(TConnection& connection, const QByteArray& frame);
    void HandleRequest(const QByteArray& frame);

    QTcpServer server_;
    std::string transportKey_;
    std::string handshakeKey1_;
    std::string handshakeKey2_;
    bool splitChallenge_ = false;
    std::vector<TConnection*> connections_;
    std::vector<TRequest> requests_;
    QByteArray challenge_;
    int handshakesPassed_ = 0;
    int handshakesFailed_ = 0;
};
