#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The signed registration form of the operator's account service.

// "username=", "password=", "question=", "answer=" with the values as typed, then "type=1",
// "game_id=1", "appid=10001" and "promote_id=" with the operator number, in this order.
QStringList RegisterParameters(const QString& account, const QString& password, const QString& question,
                               const QString& answer, int promoteId);

// Ascending by a case-insensitive comparison of the whole parameter text.
QStringList SortParameters(QStringList parameters);

// The sorted parameters joined by "&", values unescaped: what the signature covers.
QString SigningString(const QStringList& sortedParameters);

// HMAC-SHA1 with the key's bytes over the signing string in 7-bit ASCII (every UTF-16 code unit above
// 127 becomes "?"), as 40 lower-case hexadecimal digits.
QString RegisterSignature(const QString& signingString, const QByteArray& signKey);

// The form body: every parameter "name=value" with its value percent-encoded from UTF-8 (only letters,
// digits and "-._~" stay as they are, so "&", "=", "+" and spaces inside values cannot change the
// fields the service reads), joined by "&", then "&sign=" and the signature.
QByteArray RegisterRequestBody(const QStringList& sortedParameters, const QString& signature);
