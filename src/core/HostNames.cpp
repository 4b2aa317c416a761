/*
 * Tests text for an IPv4 address and resolves names to one. Both public lookups filter the
 * system's answer through IPv4AddressesOf, which drops IPv6 and turns a failed lookup into an
 * empty list.
 */
#include "core/HostNames.h"

#include "net/QtDebugLog.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QRegularExpression>

namespace {

QList<QHostAddress> IPv4AddressesOf(const QString& name)
{
    QList<QHostAddress> result;
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError) {
        return result;
    }
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            result.append(address);
        }
    }
    return result;
}

} // namespace

bool IsIPv4Address(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(((?:(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))\.){3}(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))))"));
    return pattern.match(text).hasMatch();
}

QString ResolveHost(const QString& name)
{
    const QList<QHostAddress> addresses = IPv4AddressesOf(name);
    // The empty check must come first, because last() needs a non-empty list.
    return addresses.isEmpty() ? QString() : addresses.last().toString();
}

QString GetHostIP(const QString& name)
{
    DebugLogText(QStringLiteral("GetHostIP-1 %1").arg(name));
    const QList<QHostAddress> addresses = IPv4AddressesOf(name);
    const QString address = addresses.isEmpty() ? QString() : addresses.first().toString();
    DebugLogText(QStringLiteral("GetHostIP-2 %1").arg(address));
    return address;
}
