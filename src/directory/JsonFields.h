#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// Reading the operator's documents, which are loosely typed: producers write numbers as texts and texts
// as numbers. Keys match exactly; a missing key reads as the empty text or 0.

// A document that must be one JSON object: the object, or nothing with the reason in `error`. For text
// that is not JSON the reason is the parser's, with where it stopped, so that an operator can find a
// stray comma: "object is missing after a comma at line 4, column 2 (offset 23)". Lines and columns
// count from 1, columns in characters; the offset counts bytes of the UTF-8 text.
std::optional<QJsonObject> ParseJsonObject(const QByteArray& utf8, QString& error);

// A text key: a string as it is, a number as its decimal text, true/false as "true"/"false"; anything
// else (missing, null, array, object) is the empty text.
QString JsonText(const QJsonObject& object, QLatin1StringView key);

// An integer key: a whole number or a text holding a decimal integer, within 32 bits; anything else is 0.
int JsonInteger(const QJsonObject& object, QLatin1StringView key);

// A decimal integer text as the model converts ports and states: an optional sign and digits only, the
// value within 32 bits. Nothing for anything else (empty, letters, spaces, fractions, overflow).
std::optional<int> ParseDecimalInteger(QStringView text);
