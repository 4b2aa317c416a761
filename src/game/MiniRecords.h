#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// The records of the micro-client channel. Both directions carry 213-byte records, each as one frame:
// "#", the record in the message text coding, "!". Names are short texts in the ANSI code page.
namespace minirecord {
inline constexpr int kRecordSize = 213;
inline constexpr int kNameCapacity = 200;
// The coded length of a record.
inline constexpr int kFrameLength = 284;
} // namespace minirecord

// The code that tells the clients to reload a file whose missing piece has just been written.
inline constexpr std::int32_t kReloadNotice = 10006;

enum TMiniRequestKind : std::uint8_t
{
    rkImagePart = 0,
    rkPlainFile = 1,
    rkSound = 2,
    rkReloaded = 3, // the client has reloaded a file it was told about
};

// A client's request as the launcher keeps it. On the wire: Kind (offset 0), Priority (1), Name (2, short
// text of up to 200 bytes), ImageIndex (203, signed 32-bit little-endian); bytes 207 .. 212 are not read.
struct TMiniRequest
{
    std::uint8_t Kind = 0;
    // Non-zero: served before the others.
    std::uint8_t Priority = 0;
    QString Name;
    std::int32_t ImageIndex = 0;
    // Which connection the request came on (not from the wire: the channel sets it).
    quint64 Connection = 0;
    // Set when the request is queued for a worker (Name then carries the queue's suffix): the file as the
    // client named it, and for an image the part of its library.
    QString FileName;
    std::int32_t Part = -1;
};

using TMiniRecordBytes = std::array<std::uint8_t, minirecord::kRecordSize>;

// A name's length byte above 200 counts as 200: the record holds no more.
TMiniRequest DecodeRequestRecord(std::span<const std::uint8_t, minirecord::kRecordSize> bytes);
TMiniRecordBytes EncodeRequestRecord(const TMiniRequest& request);

// A notification from the launcher: Code (offset 0, signed 32-bit little-endian), Text (4, short text of
// up to 200 bytes), zero bytes up to 213.
struct TMiniNotification
{
    std::int32_t Code = 0;
    QString Text;
};

TMiniRecordBytes EncodeNotificationRecord(const TMiniNotification& notification);
TMiniNotification DecodeNotificationRecord(std::span<const std::uint8_t, minirecord::kRecordSize> bytes);

// "#" + coded record + "!".
QByteArray MiniFrame(const TMiniRecordBytes& record);
// The record of a frame body; nothing when the body is not exactly kFrameLength characters long.
std::optional<TMiniRecordBytes> DecodeMiniFrameBody(QByteArrayView body);

// One read event's framing of a client's buffered text: while the buffer holds a "!", the next frame is
// taken off (text before its "#" skipped) and, when its body has the length of a coded record, handed to
// `take`; a body of any other length ends the parsing until the next read. The buffer keeps the rest.
void TakeMiniRecords(QByteArray& buffer, const std::function<void(const TMiniRecordBytes&)>& take);

// The text in the ANSI code page, cut to 200 bytes (never in the middle of a character), and back.
QByteArray ToShortTextBytes(const QString& text);
QString FromShortTextBytes(const QByteArray& bytes);
