/*
 * Turns loosely typed JSON into the types the directory code wants. ParseJsonObject yields the
 * root object or a reason; JsonText and JsonInteger then read single members and report no
 * failure, giving an empty text or 0 instead. JsonInteger sends numbers through WholeNumber and
 * texts through ParseDecimalInteger, so both forms meet the same 32-bit limits. The functions
 * share no state.
 */
#include "directory/JsonFields.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::optional<int> WholeNumber(double value)
{
    // The range is tested before the cast, because converting an out-of-range double to int is
    // undefined. So 7000.0 gives 7000, while 7000.5 and 3000000000 give nothing.
    if (!std::isfinite(value) || value != std::trunc(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// "line L, column C" of a byte offset into UTF-8 text: line feeds end lines, continuation bytes start no
// character.
QString LineAndColumn(const QByteArray& utf8, qsizetype offset)
{
    const QByteArrayView before = QByteArrayView(utf8).first(std::clamp<qsizetype>(offset, 0, utf8.size()));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    qsizetype column = 1;
    for (const char byte : before.sliced(lineStart)) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace

std::optional<QJsonObject> ParseJsonObject(const QByteArray& utf8, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("%1 at %2 (offset %3)")
                    .arg(parseError.errorString(), LineAndColumn(utf8, parseError.offset),
                         QString::number(parseError.offset));
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

QString JsonText(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // Whole numbers keep every digit; anything else is written shortest-exact, as JSON has it.
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        // The smallest qint64 is the default that toInteger returns for a value that is not whole,
        // so it sends 1.5 to the floating-point form below.
        if (whole != std::numeric_limits<qint64>::min()) {
            return QString::number(whole);
        }
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

int JsonInteger(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        return WholeNumber(value.toDouble()).value_or(0);
    }
    if (value.isString()) {
        return ParseDecimalInteger(value.toString()).value_or(0);
    }
    return 0;
}

std::optional<int> ParseDecimalInteger(QStringView text)
{
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        position = 1;
    }
    // A lone sign, like an empty text, has no digits to convert.
    if (position == text.size()) {
        return std::nullopt;
    }
    // Accumulate as a negative number so that the smallest 32-bit value fits.
    qint64 value = 0;
    for (; position < text.size(); ++position) {
        const char16_t c = text[position].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 - (c - u'0');
        // Checking after each digit keeps the qint64 itself from overflowing on long digit
        // strings.
        if (value < std::numeric_limits<int>::min()) {
            return std::nullopt;
        }
    }
    // "+2147483648" leaves the loop as -2147483648 and, once negated, exceeds the int maximum, so
    // it gives nothing; "-2147483648" is returned as it is.
    if (!negative) {
        value = -value;
        if (value > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<int>(value);
}
