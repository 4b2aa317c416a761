/*
 * Turns status codes and raw header values into a verdict on an answer: where its body starts, how
 * long it is and whether the request allows it. A length or size that is absent or unreadable
 * becomes -1, while an unreadable range on a 206 is a refusal. No state is kept between calls
 * except the compiled patterns.
 */
#include "net/HttpAnswer.h"

#include <QRegularExpression>

namespace {

// "bytes 100-199/1000" (or ".../*"): first byte and size of the resource (-1 when not given).
bool ParseContentRange(const QByteArray& header, qint64& first, qint64& size)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch()) {
        return false;
    }
    first = match.captured(1).toLongLong();
    size = match.captured(3) == u"*" ? -1 : match.captured(3).toLongLong();
    return true;
}

} // namespace

bool IsSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

bool IsRedirectStatus(int status)
{
    // 300 and 304 are not in the list, so they end as an ordinary status failure.
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

QString LargerThan(qint64 maxBytes)
{
    return QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
}

QString StatusFailureText(int status, const QByteArray& reasonPhrase)
{
    return QStringLiteral("HTTP status %1 %2").arg(status).arg(QString::fromUtf8(reasonPhrase)).trimmed();
}

QString AddressForLog(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo);
}

AnswerBody JudgeAnswerBody(const HttpRequest& request, int status, const QByteArray& contentLength,
                           const QByteArray& contentEncoding, const QByteArray& contentRange)
{
    AnswerBody body;
    bool ok = false;
    // An absent or malformed header leaves ok false, and the length becomes -1.
    qint64 length = contentLength.trimmed().toLongLong(&ok);
    if (!ok || length < 0) {
        length = -1;
    }
    // Unpacked on the way, the body outgrows its length: the size is not known then.
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    const bool lengthIsSize = encoding.isEmpty() || encoding == "identity";
    body.length = lengthIsSize ? length : -1;
    body.total = body.length;
    if (status == 206) {
        qint64 first = -1;
        qint64 size = -1;
        // Appending a body that starts elsewhere would spoil the partial file. A rangeStart of 0
        // or less sends no Range header, so a 206 is refused then too.
        if (request.rangeStart <= 0 || !ParseContentRange(contentRange, first, size) || first != request.rangeStart) {
            body.failure = HttpFailure::Range;
            body.error = QStringLiteral("the server answered bytes \"%1\" instead of the rest from byte %2")
                             .arg(QString::fromLatin1(contentRange))
                             .arg(request.rangeStart);
            return body;
        }
        body.offset = first;
        body.total = size >= 0 ? size : (length >= 0 ? first + length : -1);
    }
    // With maxBytes 1000 and an offset of 900, a length of 101 is refused here. Sizes not known
    // yet are left to the count of arriving bytes in THttpCall.
    if (length > request.maxBytes - body.offset || body.total > request.maxBytes) {
        body.failure = HttpFailure::TooLarge;
        body.error = LargerThan(request.maxBytes);
    }
    return body;
}

qint64 UnsatisfiedRangeSize(const QByteArray& contentRange)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*bytes\s+\*/(\d+)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(contentRange));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}
