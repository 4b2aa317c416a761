/*
 * Plays the client end of the micro-client channel over one socket: a request becomes a 213-byte
 * record, coded and framed between '#' and '!', and arriving bytes gather in a buffer until whole
 * frames can be cut out. A frame that decodes to the right size becomes a notice, and a reload
 * notice may send a request of its own straight from the read handler.
 */
#include "peers/FakeMicroClient.h"

#include "peers/PeerCoding.h"

#include <QHostAddress>

namespace {

constexpr int kRecordSize = 213;
constexpr int kNameCapacity = 200;
constexpr std::int32_t kReload = 10006;

// Lowest byte first, whatever the host's byte order: 10006 (0x2716) is stored as 16 27 00 00 in
// hex.
void PutInt32(QByteArray& record, int offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i) {
        record[offset + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
}

std::int32_t Int32At(const QByteArray& record, int offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(record[offset + i])) << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

TFakeMicroClient::TFakeMicroClient(QObject* parent) : QObject(parent)
{
    connect(&socket_, &QIODevice::readyRead, this, &TFakeMicroClient::OnReadyRead);
}

bool TFakeMicroClient::Connect(quint16 port)
{
    socket_.connectToHost(QHostAddress(QStringLiteral("127.0.0.128")), port);
    return socket_.waitForConnected(5000);
}

void TFakeMicroClient::Disconnect()
{
    socket_.disconnectFromHost();
}

QByteArray TFakeMicroClient::RequestFrame(std::uint8_t kind, const QByteArray& name, std::int32_t imageIndex,
                                          std::uint8_t priority)
{
    QByteArray record(kRecordSize, '\0');
    record[0] = static_cast<char>(kind);
    record[1] = static_cast<char>(priority);
    // At most 200 bytes, so the length fits the single byte at 2 and the name ends by byte 202,
    // just before the image index.
    const QByteArray cut = name.left(kNameCapacity);
    record[2] = static_cast<char>(cut.size());
    record.replace(3, cut.size(), cut);
    PutInt32(record, 203, imageIndex);
    return '#' + peer::Encode(record) + '!';
}

void TFakeMicroClient::Request(std::uint8_t kind, const QByteArray& name, std::int32_t imageIndex,
                               std::uint8_t priority)
{
    SendRaw(RequestFrame(kind, name, imageIndex, priority));
}

void TFakeMicroClient::SendRaw(const QByteArray& bytes)
{
    socket_.write(bytes);
    socket_.flush();
}

void TFakeMicroClient::OnReadyRead()
{
    buffer_ += socket_.readAll();
    for (;;) {
        const qsizetype start = buffer_.indexOf('#');
        const qsizetype end = start < 0 ? -1 : buffer_.indexOf('!', start);
        if (end < 0) {
            return;
        }
        const QByteArray record = peer::Decode(buffer_.mid(start + 1, end - start - 1));
        // Also drops stray bytes before the '#'. Removing the frame ahead of the size check keeps
        // a bad one from being found again.
        buffer_.remove(0, end + 1);
        if (record.size() != kRecordSize) {
            continue;
        }
        // Unlike in a request, the text starts at byte 5, behind a four-byte code and the length.
        const int length = std::min<int>(static_cast<unsigned char>(record[4]), kNameCapacity);
        const Notice notice{Int32At(record, 0), record.mid(5, length)};
        notices_.push_back(notice);
        if (notice.code == kReload && reportReloads_) {
            reloaded_.push_back(notice.text);
            Request(3, notice.text);
        }
    }
}
