#include "core/DocumentTrustOfCopy.h"

#include "net/QtDebugLog.h"
#include "net/SignedDocumentCall.h"
#include "platform/Folders.h"

#include <stdexcept>

std::shared_ptr<const DocumentTrust> DocumentTrustOfCopy(const TrustKeys& keys, const QString& title)
{
    switch (keys.state) {
    case TrustKeysState::None:
        return nullptr;
    case TrustKeysState::Damaged:
        DebugLogText(QStringLiteral("签名公钥已损坏, 拒绝所有更新信息: ") + QString::fromStdString(keys.error));
        return MakeDocumentTrust({}, true, {}, {});
    case TrustKeysState::Found:
        break;
    }
    for (const Ed25519PublicKey& key : keys.keys) {
        DebugLogText(QStringLiteral("签名公钥 SHA-256 ") + QString::fromStdString(KeyFingerprint(key)));
    }
    std::string folder;
    try {
        folder = platform::StateFolder();
    } catch (const std::runtime_error& error) {
        // Signatures and expiry are still checked; only a replay after a restart would go unnoticed.
        DebugLogText(QStringLiteral("签名校验 序号只保存在本次运行中: ") + QString::fromStdString(error.what()));
    }
    return MakeDocumentTrust(keys.keys, false, folder, title.toStdString());
}
