/*
 * Packs the start parameters into a fixed-size byte record and enciphers that record as text. The
 * helpers write in place at fixed offsets, so the order of the calls does not matter. A short text
 * takes its capacity plus one byte, and a field that moves or grows must stay clear of its
 * neighbours.
 */
#include "game/LaunchRecord.h"

#include "platform/AnsiCodePage.h"
#include "support/KeyTextCipher.h"

#include <algorithm>
#include <cstring>

namespace {

void PutShortText(TLaunchRecord& record, std::size_t offset, std::size_t capacity, std::string_view utf8)
{
    const std::string ansi = platform::Utf8ToAnsi(utf8);
    // The cut counts bytes after conversion, not characters. With a capacity of 30, a 40-byte text
    // stores 30 in the length byte, then its first 30 bytes.
    const std::size_t length = std::min(ansi.size(), capacity);
    record[offset] = static_cast<std::uint8_t>(length);
    std::memcpy(record.data() + offset + 1, ansi.data(), length);
}

void PutText(TLaunchRecord& record, std::size_t offset, std::size_t capacity, const QString& text)
{
    PutShortText(record, offset, capacity, text.toUtf8().toStdString());
}

void PutInt32(TLaunchRecord& record, std::size_t offset, std::int32_t value)
{
    // Shifting an unsigned copy gives the low byte first whatever the machine's own order: 7000
    // (0x1B58) becomes 58 1B 00 00.
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        record[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

QString WithTrailingDelimiter(const QString& folder)
{
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))) {
        return folder;
    }
    // The game client is a Windows program: its delimiter.
    return folder + QLatin1Char('\\');
}

} // namespace

TLaunchRecord EncodeLaunchRecord(const TLaunchRecordFields& fields)
{
    TLaunchRecord record{};
    PutText(record, 0, 30, fields.ServerName);
    // Offset 31 follows from the field before: one length byte at 0 plus 30 bytes of text.
    PutText(record, 31, 30, fields.ServerAddress);
    PutShortText(record, 62, 100, fields.ServerKey.toStdString());
    PutShortText(record, 196, 100, "B");
    PutText(record, 297, 50, WithTrailingDelimiter(fields.ResFolder));
    PutInt32(record, 348, fields.ServerPort);
    record[352] = fields.FullScreen;
    record[353] = fields.VBlank;
    record[354] = fields.Do3D;
    record[355] = fields.EnabledMini;
    PutInt32(record, 356, fields.ScreenWidth);
    PutInt32(record, 360, fields.ScreenHeight);
    record[364] = fields.NewInterface;
    PutInt32(record, 368, fields.ChannelPort);
    record[372] = fields.ClientType;
    record[374] = fields.AutoClientType;
    record[375] = 9;
    record[376] = 0;
    record[632] = fields.AssistantKind;
    // 634: an empty short text of up to 127 bytes, all zero.
    return record;
}

std::string LaunchText(const TLaunchRecord& record)
{
    return EncipherBufferShortKey(record);
}
