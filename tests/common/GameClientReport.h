#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the fake game client (tests/peers/gameclient) found when it started, read back from its report
// in its working folder, and the decoding of what the launcher handed it.
struct GameClientReport
{
    std::string command;
    std::string argument;
    std::string folder;
    QByteArray envJson;

    // Nothing until the client has written its report.
    static std::optional<GameClientReport> Read(const std::filesystem::path& gameFolder);
};

// The launch record from the launch text (the short-key cipher over base64).
std::vector<std::uint8_t> DecodeLaunchText(const std::string& launchText);
// The JSON object of env.json's bytes; an empty object when the sign text or the cipher does not fit.
QJsonObject DecodeEnvJsonFile(const QByteArray& bytes);
// A short text of the launch record at the offset, as UTF-8.
std::string ShortTextAt(const std::vector<std::uint8_t>& record, std::size_t offset);
// A little-endian 32-bit integer of the launch record.
std::int32_t Int32At(const std::vector<std::uint8_t>& record, std::size_t offset);
