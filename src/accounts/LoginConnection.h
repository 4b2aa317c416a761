#pragma once

#include "accounts/AccountRequests.h"
#include "accounts/ClientSocket.h"
#include "accounts/LoginServer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <utility>

class IuLoginHost;

// The connection to the login server of the selected server: connects on every selection, answers the
// server's handshake, frames the server's messages, hands the account replies 504 to 509 on, and sends
// the account requests. Runs on the user-interface thread; owned by the application controller.
class TLoginConnection : public QObject, public IuAccountRequests
{
    Q_OBJECT

public:
    // Past this many received characters without a complete frame the buffer is dropped: a peer that
    // never sends "!" must not grow memory without end.
    static constexpr qsizetype kMaxReceiveBuffer = 64 * 1024;

    explicit TLoginConnection(IuLoginHost& host, QObject* parent = nullptr);

    // Closes any connection and connects to the entry's login server. An entry without address or with a
    // port of 0 or less shows "请选择服务器..." and connects nothing (false).
    bool ConnectToServer(const TLoginServer& server);

    // Sends "#", the sequence digit, the payload and "!" when connected; the digit goes 0, 1 ... 9, 1 ...
    bool SendFrame(const QByteArray& payload);

    bool RequestChangePassword(const QString& account, const QString& oldPassword, const QString& newPassword) override;
    bool RequestGetBackPassword(const QString& account, const QString& newPassword, const QString& birthday,
                                const QString& answer2, const QString& question2, const QString& answer1,
                                const QString& question1) override;

    // Replaces the deployment's handshake key texts (stored enciphered) by these plain ones, for a
    // login server of another deployment.
    void SetHandshakeKeyTexts(std::string key1, std::string key2);

    const TLoginServer& SelectedServer() const { return selected_; }
    bool Connected() const { return connected_; }
    bool Connecting() const { return connecting_; }
    bool HandshakePending() const { return handshakePending_; }
    int LoginSeq() const { return loginSeq_; }
    qsizetype ReceiveBufferSize() const { return buffer_.size(); }
    TuClientSocket& Socket() { return socket_; }

private:
    void OnConnected();
    void OnDisconnected();
    void OnError(int code);
    void OnRead();
    void AnswerHandshake(const QByteArray& challengeFrame);
    void TakeFrames();
    void HandleServerMessage(const QByteArray& message);

    IuLoginHost& host_;
    TuClientSocket socket_;
    TLoginServer selected_;
    QByteArray buffer_;
    int loginSeq_ = 0;
    bool connecting_ = false;
    bool connected_ = false;
    bool handshakePending_ = true;
    std::optional<std::pair<std::string, std::string>> handshakeKeys_;
};
