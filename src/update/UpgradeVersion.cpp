/*
 * Parses version documents and compares dotted version texts. Bad input raises no error: it turns
 * into empty members or parts that count as 0.
 */
#include "update/UpgradeVersion.h"

#include "net/QtDebugLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

qint64 PartNumber(const QStringList& parts, qsizetype index)
{
    // A missing part counts as 0, like one that is no number: remote "1.2.0" asks for nothing over
    // local "1.2", while "1.2.1" compares 1 with 0 and does.
    if (index >= parts.size()) {
        return 0;
    }
    bool ok = false;
    const qint64 number = parts[index].toLongLong(&ok);
    return ok ? number : 0;
}

} // namespace

bool CheckVersionNeedUpate(const QString& local, const QString& remote)
{
    DebugLogText(QStringLiteral(" CheckVersionNeedUpate ") + local + QStringLiteral("  ") + remote);
    if (local.isEmpty()) {
        return true;
    }
    const QStringList localParts = local.split(u'.');
    const QStringList remoteParts = remote.split(u'.');
    for (qsizetype i = 0; i < remoteParts.size(); ++i) {
        // An empty remote text splits into one empty part, so the loop skips it and the answer is
        // false.
        if (remoteParts[i].isEmpty()) {
            continue;
        }
        if (PartNumber(remoteParts, i) > PartNumber(localParts, i)) {
            return true;
        }
    }
    return false;
}

UpgradeVersionDocument ReadVersionDocument(const QByteArray& text)
{
    // Text that does not parse gives an empty object, so each lookup below yields an empty string.
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    UpgradeVersionDocument document;
    const QJsonValue version = object.value(QLatin1String("version"));
    // A number ("version": 1.2) reads as the operator wrote it.
    document.version = version.isDouble() ? QString::number(version.toDouble()) : version.toString();
    document.mainSha256 = object.value(QLatin1String("mainSha256")).toString();
    document.patchSha256 = object.value(QLatin1String("patchSha256")).toString();
    return document;
}

QString VersionOfDocument(const QByteArray& text)
{
    return ReadVersionDocument(text).version;
}
