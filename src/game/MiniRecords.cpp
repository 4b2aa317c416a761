/*
 * Converts requests and notifications to and from fixed 213-byte records, and those records to and
 * from "#...!" text frames. On the way out a struct is written into a zeroed record, which
 * MiniFrame then codes. On the way in TakeMiniRecords cuts frames from the caller's buffer,
 * DecodeMiniFrameBody turns each body into a record, and the callback receives it. Nothing is kept
 * between calls: an unfinished frame simply stays in the caller's buffer.
 */
#include "game/MiniRecords.h"

#include "net/TakeFrame.h"
#include "platform/AnsiCodePage.h"
#include "support/EDcode.h"

#include <algorithm>
#include <cstring>

namespace {

// The name's length byte is at 2 and its text at 3 .. 202, so the image index follows at 203.
constexpr std::size_t kRequestName = 2;
constexpr std::size_t kRequestImageIndex = 203;
constexpr std::size_t kNotificationText = 4;

void PutInt32(TMiniRecordBytes& record, std::size_t offset, std::int32_t value)
{
    // Shifting the unsigned form puts the low byte first whatever the machine's byte order: 10006
    // (0x2716) becomes 16 27 00 00.
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        record[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

std::int32_t GetInt32(std::span<const std::uint8_t, minirecord::kRecordSize> record, std::size_t offset)
{
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(record[offset + i]) << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

void PutShortText(TMiniRecordBytes& record, std::size_t offset, const QString& text)
{
    // The cut to 200 bytes keeps the length within its single byte and the copy within the field,
    // so a long name cannot run into the image index.
    const QByteArray bytes = ToShortTextBytes(text);
    record[offset] = static_cast<std::uint8_t>(bytes.size());
    std::memcpy(record.data() + offset + 1, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString GetShortText(std::span<const std::uint8_t, minirecord::kRecordSize> record, std::size_t offset)
{
    // The length byte comes from the sender: 250 is read as 200, which keeps the read inside the
    // record.
    const int length = std::min<int>(record[offset], minirecord::kNameCapacity);
    return FromShortTextBytes(QByteArray(reinterpret_cast<const char*>(record.data() + offset + 1), length));
}

bool IsAscii(const QByteArray& bytes)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and pass as
    // ASCII.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

QByteArray ToShortTextBytes(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes = IsAscii(utf8) ? utf8 : QByteArray::fromStdString(platform::Utf8ToAnsi(utf8.toStdString()));
    if (bytes.size() <= minirecord::kNameCapacity) {
        return bytes;
    }
    // Cut at a character boundary: in the ANSI code page a lead byte is always 0x81 or above, and the
    // characters before the cut decide whether the byte at the cut begins a character.
    qsizetype keep = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // With 199 ASCII bytes before a two-byte character, the step would reach 201, so the cut
        // falls at 199 and the character is dropped whole.
        const qsizetype width = static_cast<unsigned char>(bytes[at]) >= 0x81 ? 2 : 1;
        if (at + width > minirecord::kNameCapacity) {
            break;
        }
        at += width;
        keep = at;
    }
    bytes.truncate(keep);
    return bytes;
}

QString FromShortTextBytes(const QByteArray& bytes)
{
    // Most names are ASCII: they need no code page conversion.
    if (IsAscii(bytes)) {
        return QString::fromLatin1(bytes);
    }
    return QString::fromStdString(platform::AnsiToUtf8(bytes.toStdString()));
}

TMiniRequest DecodeRequestRecord(std::span<const std::uint8_t, minirecord::kRecordSize> bytes)
{
    TMiniRequest request;
    request.Kind = bytes[0];
    request.Priority = bytes[1];
    request.Name = GetShortText(bytes, kRequestName);
    request.ImageIndex = GetInt32(bytes, kRequestImageIndex);
    return request;
}

TMiniRecordBytes EncodeRequestRecord(const TMiniRequest& request)
{
    // Zeroed first, so the unused text bytes and bytes 207 .. 212 go out as zeros.
    TMiniRecordBytes record{};
    record[0] = request.Kind;
    record[1] = request.Priority;
    PutShortText(record, kRequestName, request.Name);
    PutInt32(record, kRequestImageIndex, request.ImageIndex);
    return record;
}

TMiniRecordBytes EncodeNotificationRecord(const TMiniNotification& notification)
{
    TMiniRecordBytes record{};
    PutInt32(record, 0, notification.Code);
    PutShortText(record, kNotificationText, notification.Text);
    return record;
}

TMiniNotification DecodeNotificationRecord(std::span<const std::uint8_t, minirecord::kRecordSize> bytes)
{
    return {GetInt32(bytes, 0), GetShortText(bytes, kNotificationText)};
}

QByteArray MiniFrame(const TMiniRecordBytes& record)
{
    const std::string coded = EncodeBytes(std::span<const std::uint8_t>(record));
    QByteArray frame;
    frame.reserve(static_cast<qsizetype>(coded.size()) + 2);
    frame.append('#').append(coded.data(), static_cast<qsizetype>(coded.size())).append('!');
    return frame;
}

std::optional<TMiniRecordBytes> DecodeMiniFrameBody(QByteArrayView body)
{
    if (body.size() != minirecord::kFrameLength) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes =
        DecodeBytes(std::string_view(body.data(), static_cast<std::size_t>(body.size())));
    TMiniRecordBytes record{};
    // Copies no more than either side holds; if decoding gives fewer bytes, the rest of the record
    // stays zero.
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
    return record;
}

void TakeMiniRecords(QByteArray& buffer, const std::function<void(const TMiniRecordBytes&)>& take)
{
    // Frames are taken off by moving an offset; the buffer keeps the rest once at the end.
    qsizetype start = 0;
    while (QByteArrayView(buffer).sliced(start).contains('!')) {
        const TFrameSpan split = TakeFrameSpan(QByteArrayView(buffer).sliced(start));
        const std::optional<TMiniRecordBytes> record = DecodeMiniFrameBody(split.frame);
        // Advanced before the record is checked, so a frame of the wrong length is dropped too and
        // does not block the next read.
        start += split.restStart;
        if (!record) {
            break;
        }
        // The buffer still holds the consumed frames here and `start` is an offset into it, so the
        // callback must not change the buffer.
        take(*record);
    }
    buffer.remove(0, start);
}
