/*
 * Helpers for reading share pages: HttpGetText fetches a page as text, the Extract functions cut
 * out what stands between two markers, and AddressPiece makes such a piece fit for a request
 * address.
 */
#include "update/PageText.h"

#include "net/BodyText.h"
#include "net/HttpCall.h"
#include "net/QtDebugLog.h"
#include "update/HttpUpdateTool.h"

#include <QUrl>

std::optional<QString> HttpGetText(QNetworkAccessManager& network, const QString& url, const TUpdateLimits& limits)
{
    HttpRequest request;
    request.url = url;
    request.userAgent = UpdateUserAgent();
    request.transferTimeout = limits.transferTimeout;
    request.maxBytes = limits.maxPageBytes;
    const HttpResult result = HttpFetch(network, request);
    if (!result.ok || result.status != 200) {
        DebugLogText(
            QStringLiteral("HttpGetText %1: %2").arg(url, result.ok ? QString::number(result.status) : result.error));
        return std::nullopt;
    }
    return AnsiBodyToText(result.body);
}

std::optional<QString> ExtractBetweenFrom(const QString& text, qsizetype& position, const QString& open,
                                          const QString& close)
{
    const qsizetype start = text.indexOf(open, position);
    if (start < 0) {
        return std::nullopt;
    }
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from);
    if (end < 0) {
        return std::nullopt;
    }
    // Moved only on success. With "a[1][2]", markers "[" and "]" and position 0, the first call
    // gives "1" and position 4, the second "2" and position 7.
    position = end + close.size();
    return text.mid(from, end - from);
}

QString ExtractBetween(const QString& text, const QString& open, const QString& close)
{
    qsizetype position = 0;
    // A missing marker and an empty text between the markers both give an empty string here;
    // ExtractBetweenFrom tells them apart.
    return ExtractBetweenFrom(text, position, open, close).value_or(QString());
}

QString AddressPiece(const QString& piece)
{
    // For example "a&b=c" becomes "a%26b%3Dc". The encoded form is pure ASCII, so fromLatin1 loses
    // nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(piece));
}
