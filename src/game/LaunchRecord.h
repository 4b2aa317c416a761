#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The launch record: the 764 bytes the game client finds, enciphered, on its command line. Little-endian;
// texts are short texts (a length byte, then at most the field's capacity of bytes in the ANSI code page,
// longer texts cut); every byte not filled here is zero.
inline constexpr std::size_t kLaunchRecordSize = 764;
using TLaunchRecord = std::array<std::uint8_t, kLaunchRecordSize>;

struct TLaunchRecordFields
{
    // The selected server.
    QString ServerName;
    QString ServerAddress;
    QByteArray ServerKey;
    std::int32_t ServerPort = 0;
    // The client's resource folder; a path delimiter is added when it has none at its end.
    QString ResFolder;
    std::uint8_t FullScreen = 0;
    std::uint8_t VBlank = 0;
    std::uint8_t Do3D = 0;
    std::uint8_t EnabledMini = 0;
    std::int32_t ScreenWidth = 0;
    std::int32_t ScreenHeight = 0;
    std::uint8_t NewInterface = 0;
    // Where the game client finds the launcher's local channel.
    std::uint16_t ChannelPort = 0;
    std::uint8_t ClientType = 0;
    std::uint8_t AutoClientType = 0;
    std::uint8_t AssistantKind = 0;
};

TLaunchRecord EncodeLaunchRecord(const TLaunchRecordFields& fields);

// The launch text: the record enciphered with the short key text, as base64.
std::string LaunchText(const TLaunchRecord& record);
