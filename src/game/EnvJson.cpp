/*
 * Turns a JSON text into the bytes of the game client's environment file and puts them on disk.
 * The text becomes UTF-8, is enciphered with XXTEA, and goes behind a sign text that stays in the
 * clear. The writing function takes its bytes from the encoder, so what is returned and what is
 * stored cannot differ.
 */
#include "game/EnvJson.h"

#include "deployment/DeploymentSettings.h"
#include "net/QtDebugLog.h"
#include "platform/AtomicFile.h"
#include "support/Xxtea.h"

#include <QJsonDocument>

#include <cstdint>
#include <span>
#include <string_view>

namespace {

std::span<const std::uint8_t> BytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

QByteArray EncodeEnvJson(const QString& jsonText)
{
    const QByteArray plain = jsonText.toUtf8();
    const auto cipher = XxteaEncrypt(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plain.constData()), plain.size()),
        BytesOf(deployment::kEnvKeyText));
    QByteArray bytes(deployment::kEnvSignText.data(), static_cast<qsizetype>(deployment::kEnvSignText.size()));
    bytes.append(reinterpret_cast<const char*>(cipher.data()), static_cast<qsizetype>(cipher.size()));
    return bytes;
}

QString CompactJsonText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void WriteEnvJson(const QString& path, const QString& jsonText)
{
    DebugLogText(QStringLiteral("写入文件 ") + path);
    const QByteArray bytes = EncodeEnvJson(jsonText);
    const auto cipherLength = bytes.size() - static_cast<qsizetype>(deployment::kEnvSignText.size());
    DebugLogText(QStringLiteral("Encrypt(%1)").arg(cipherLength - 1));
    // The view is given its length because ciphertext may hold zero bytes, at which a plain C
    // string would end.
    platform::ReplaceFileContents(path.toStdString(),
                                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
