/*
 * Reads back the key=value report of a started client and undoes the encodings of what it was
 * handed: base64 and a short-key cipher for the launch text, a sign text and XXTEA for the JSON.
 * The text and integer readers then pick single fields out of a decoded record by offset.
 */
#include "common/GameClientReport.h"

#include "deployment/DeploymentSettings.h"
#include "platform/AnsiCodePage.h"
#include "support/Base64.h"
#include "support/KeyTextCipher.h"
#include "support/Xxtea.h"

#include <QJsonDocument>

#include <fstream>
#include <span>

std::optional<GameClientReport> GameClientReport::Read(const std::filesystem::path& gameFolder)
{
    std::ifstream file(gameFolder / "fake-client-report.txt", std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    GameClientReport report;
    std::string line;
    bool complete = false;
    while (std::getline(file, line)) {
        const auto equals = line.find('=');
        // Without "=", find gives npos, so the whole line becomes the key and the value stays
        // empty.
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        if (key == "command") {
            report.command = value;
        } else if (key == "argument") {
            report.argument = value;
        } else if (key == "folder") {
            report.folder = value;
        } else if (key == "envjson") {
            report.envJson = QByteArray::fromHex(QByteArray::fromStdString(value));
            // This line marks the report as complete: a file caught half written, without it,
            // gives nothing, so a caller can simply ask again.
            complete = true;
        }
    }
    return complete ? std::optional(report) : std::nullopt;
}

std::vector<std::uint8_t> DecodeLaunchText(const std::string& launchText)
{
    return DecipherBytes(Base64Decode(launchText), deployment::kShortKeyText);
}

QJsonObject DecodeEnvJsonFile(const QByteArray& bytes)
{
    const QByteArray sign = QByteArray::fromStdString(std::string(deployment::kEnvSignText));
    if (!bytes.startsWith(sign)) {
        return {};
    }
    const QByteArray cipher = bytes.mid(sign.size());
    const auto key = deployment::kEnvKeyText;
    const auto plain = XxteaDecrypt(std::span(reinterpret_cast<const std::uint8_t*>(cipher.constData()), cipher.size()),
                                    std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
    return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(plain.data()), plain.size())).object();
}

std::string ShortTextAt(const std::vector<std::uint8_t>& record, std::size_t offset)
{
    // One length byte comes first, then that many bytes in the ANSI code page: 03 61 62 63 gives
    // "abc".
    const std::size_t length = record.at(offset);
    return platform::AnsiToUtf8(std::string(reinterpret_cast<const char*>(record.data()) + offset + 1, length));
}

std::int32_t Int32At(const std::vector<std::uint8_t>& record, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Lowest byte first: 01 02 00 00 gives 1 + 2 * 256 = 513, and FF FF FF FF becomes -1 in
        // the cast below.
        value |= static_cast<std::uint32_t>(record.at(offset + i)) << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}
