/*
 * Checks a file against a list of expected digests and describes the first problem found.
 * FileDigestMismatch validates the whole list before opening the file, then feeds each block to
 * every hash and compares the results in list order.
 */
#include "update/FileDigests.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

constexpr qint64 kReadBlockBytes = 1024 * 1024;

} // namespace

bool IsHexDigest(const QString& hex, QCryptographicHash::Algorithm algorithm)
{
    const QString digits = hex.trimmed();
    // Two digits per byte: MD5 has 16 bytes, so 32 digits.
    if (digits.size() != QCryptographicHash::hashLength(algorithm) * 2) {
        return false;
    }
    return std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return std::isxdigit(c.unicode()) != 0; });
}

QString FileDigestMismatch(const QString& path, const std::vector<TExpectedDigest>& expected)
{
    if (expected.empty()) {
        return QStringLiteral("no digest to check %1 against").arg(path);
    }
    // Kept in the same order as the expected list; the final comparison pairs the two by index.
    std::vector<std::unique_ptr<QCryptographicHash>> hashes;
    for (const TExpectedDigest& digest : expected) {
        if (!IsHexDigest(digest.hex, digest.algorithm)) {
            return QStringLiteral("%1 \"%2\" is not a digest").arg(digest.name, digest.hex);
        }
        hashes.push_back(std::make_unique<QCryptographicHash>(digest.algorithm));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    }
    // Left uninitialized because only the bytes actually read are hashed.
    QByteArray block(kReadBlockBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 count = file.read(block.data(), block.size());
        // A read error must not pass for the end of the file, or a partial hash would be compared.
        if (count < 0) {
            return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        }
        if (count == 0) {
            break;
        }
        for (const auto& hash : hashes) {
            hash->addData(QByteArrayView(block.constData(), count));
        }
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QString actual = QString::fromLatin1(hashes[i]->result().toHex());
        // The computed hex is lower case, while the published one may be in either case.
        if (actual.compare(expected[i].hex.trimmed(), Qt::CaseInsensitive) != 0) {
            return QStringLiteral("%1 has %2 %3, not %4")
                .arg(path, expected[i].name, actual, expected[i].hex.trimmed());
        }
    }
    return {};
}
