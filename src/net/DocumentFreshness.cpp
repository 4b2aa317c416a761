/*
 * Takes the serial and the expiry out of a document's JSON and decides, from the time and the
 * store passed in, whether the document may be accepted. The checks run in a fixed order: JSON
 * object, serial, form of the expiry, expiry, rollback. The first that fails names the refusal and
 * ends the work.
 */
#include "net/DocumentFreshness.h"

#include "net/BodyText.h"
#include "trust/UtcTimestamp.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

namespace {

// For refusals before both fields are read: serial stays -1 and expires 0 in the result.
DocumentFreshness Refused(TrustRefusal refusal, const QString& detail)
{
    DocumentFreshness result;
    result.refusal = refusal;
    result.detail = detail;
    return result;
}

QString TimeText(std::int64_t seconds)
{
    // A time the formatter cannot write makes it throw. The text is only for the log, so plain
    // seconds stand in and the refusal still goes through.
    try {
        return QString::fromStdString(FormatUtcTimestamp(seconds));
    } catch (const std::out_of_range&) {
        return QStringLiteral("%1 s since 1970").arg(seconds);
    }
}

} // namespace

DocumentFreshness CheckDocumentFreshness(const QByteArray& document, std::string_view address, std::int64_t nowSeconds,
                                         const SerialStore& serials)
{
    QJsonDocument json = QJsonDocument::fromJson(document);
    if (!json.isObject()) {
        // The mod information is written in the ANSI code page on Windows and read that way: its Chinese
        // names are no UTF-8, yet its serial and expiry are there all the same.
        json = QJsonDocument::fromJson(AnsiBodyToText(document).toUtf8());
    }
    if (!json.isObject()) {
        return Refused(TrustRefusal::SerialMissing, QStringLiteral("the document is not a JSON object"));
    }
    const QJsonObject object = json.object();
    const QJsonValue serialValue = object.value(QLatin1StringView("serial"));
    // The range is tested on the double, before the cast to an integer further down. 7.0 counts as
    // whole; 7.5 differs from its truncation 7 and is refused.
    const double number = serialValue.toDouble(-1);
    if (!serialValue.isDouble() || !std::isfinite(number) || number < 0 ||
        number > static_cast<double>(kLargestSerial) || number != std::trunc(number)) {
        return Refused(TrustRefusal::SerialMissing, serialValue.isUndefined()
                                                        ? QStringLiteral("no \"serial\"")
                                                        : QStringLiteral("\"serial\" is not a whole number"));
    }
    const QJsonValue expiresValue = object.value(QLatin1StringView("expires"));
    const auto expires = ParseUtcTimestamp(expiresValue.toString().toStdString());
    if (!expiresValue.isString() || !expires) {
        return Refused(TrustRefusal::ExpiresMissing, expiresValue.isUndefined()
                                                         ? QStringLiteral("no \"expires\"")
                                                         : QStringLiteral("\"expires\" is not in the form "
                                                                          "2027-01-31T00:00:00Z"));
    }
    DocumentFreshness result;
    result.serial = static_cast<std::int64_t>(number);
    result.expires = *expires;
    // Expiry goes before rollback: a document that is both is reported as Expired.
    if (nowSeconds >= *expires) {
        result.refusal = TrustRefusal::Expired;
        result.detail =
            QStringLiteral("expired %1, now %2 by this computer's clock").arg(TimeText(*expires), TimeText(nowSeconds));
        return result;
    }
    // An equal serial passes, so the same document can be fetched again: after 12, another 12 is
    // accepted and 11 refused.
    if (const auto highest = serials.Highest(address); highest && result.serial < *highest) {
        result.refusal = TrustRefusal::SerialRollback;
        result.detail = QStringLiteral("serial %1, accepted before %2").arg(result.serial).arg(*highest);
    }
    return result;
}
