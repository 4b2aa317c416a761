#include "accounts/RegisterRequest.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <stdexcept>

QStringList RegisterParameters(const QString& account, const QString& password, const QString& question,
                               const QString& answer, int promoteId)
{
    return {QStringLiteral("username=") + account,
            QStringLiteral("password=") + password,
            QStringLiteral("question=") + question,
            QStringLiteral("answer=") + answer,
            QStringLiteral("type=1"),
            QStringLiteral("game_id=1"),
            QStringLiteral("appid=10001"),
            QStringLiteral("promote_id=") + QString::number(promoteId)};
}

QStringList SortParameters(QStringList parameters)
{
    std::stable_sort(parameters.begin(), parameters.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return parameters;
}

QString SigningString(const QStringList& sortedParameters)
{
    return sortedParameters.join(QLatin1Char('&'));
}

QString RegisterSignature(const QString& signingString, const QByteArray& signKey)
{
    QByteArray ascii;
    ascii.reserve(signingString.size());
    for (const QChar c : signingString) {
        ascii += c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?';
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha1(), signKey.constData(), static_cast<int>(signKey.size()),
             reinterpret_cast<const unsigned char*>(ascii.constData()), static_cast<std::size_t>(ascii.size()), digest,
             &length) == nullptr) {
        throw std::runtime_error("HMAC-SHA1 failed");
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), length).toHex());
}

QByteArray RegisterRequestBody(const QStringList& sortedParameters, const QString& signature)
{
    QByteArray body;
    for (const QString& parameter : sortedParameters) {
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        if (!body.isEmpty()) {
            body += '&';
        }
        body += parameter.left(equals).toUtf8() + '=' + QUrl::toPercentEncoding(parameter.mid(equals + 1));
    }
    return body + "&sign=" + signature.toLatin1();
}

namespace {

QByteArray DeclaredCharset(const QByteArray& body, const QByteArray& contentType)
{
    static const QRegularExpression header(QStringLiteral(R"(charset\s*=\s*["']?([\w.:-]+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression meta(QStringLiteral(R"(<meta[^>]*charset\s*=\s*["']?([\w.:-]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch match = header.match(QString::fromLatin1(contentType));
    if (!match.hasMatch()) {
        match = meta.match(QString::fromLatin1(body));
    }
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

} // namespace

QString DecodeResponseText(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset = DeclaredCharset(body, contentType);
    // JSON between systems is UTF-8 unless said otherwise; reading it byte for byte would garble every
    // message that is not written with \u escapes.
    static const QRegularExpression json(QStringLiteral(R"(^\s*application/([\w.-]+\+)?json\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (charset.isEmpty() && json.match(QString::fromLatin1(contentType)).hasMatch()) {
        charset = "UTF-8";
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            return decoder.decode(body);
        }
    }
    return QString::fromLatin1(body);
}
