/*
 * Builds the signed form that registers an account. The parameters are listed, sorted and joined,
 * the joined text is signed, and the body is written from the same sorted list with the signature
 * at its end. The signature covers the raw values while the body carries them percent-encoded, so
 * both must come from one list.
 */
#include "accounts/RegisterRequest.h"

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
    // The fixed names differ before their "=", so values do not affect the order: answer, appid,
    // game_id, password, promote_id, question, type, username.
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
        // Only the first "=" separates name and value: "password=a=b" is sent as "password=a%3Db".
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        if (!body.isEmpty()) {
            body += '&';
        }
        body += parameter.left(equals).toUtf8() + '=' + QUrl::toPercentEncoding(parameter.mid(equals + 1));
    }
    // Added after the loop because the signature is not part of the text it signs.
    return body + "&sign=" + signature.toLatin1();
}
