#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <cstdint>
#include <vector>

// A game client in micro-client mode: connects to the launcher's channel, asks for pieces and files, and
// reports a reload for every file the launcher tells it to reload. Records are laid out here apart from
// the launcher's own code (peer::Encode for the coding), so a layout fault on either side shows.
class TFakeMicroClient : public QObject
{
    Q_OBJECT

public:
    struct Notice
    {
        std::int32_t code = 0;
        QByteArray text;
    };

    explicit TFakeMicroClient(QObject* parent = nullptr);

    // Connects to 127.0.0.128 at the port and waits until connected; false when it could not.
    bool Connect(quint16 port);
    void Disconnect();
    bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

    // Kind 0 image part, 1 plain file, 2 sound, 3 reloaded. The name is 8-bit text.
    void Request(std::uint8_t kind, const QByteArray& name, std::int32_t imageIndex = 0, std::uint8_t priority = 0);
    // The frame of a request, as sent.
    static QByteArray RequestFrame(std::uint8_t kind, const QByteArray& name, std::int32_t imageIndex = 0,
                                   std::uint8_t priority = 0);
    // Anything at all: garbage, split frames, frames of the wrong length.
    void SendRaw(const QByteArray& bytes);

    // On a 10006 notice the client reloads the file and reports it (kind 3): on by default.
    void SetReportReloads(bool report) { reportReloads_ = report; }
    const std::vector<Notice>& Notices() const { return notices_; }
    // The names it reported as reloaded.
    const std::vector<QByteArray>& Reloaded() const { return reloaded_; }

private:
    void OnReadyRead();

    QTcpSocket socket_;
    QByteArray buffer_;
    bool reportReloads_ = true;
    std::vector<Notice> notices_;
    std::vector<QByteArray> reloaded_;
};
