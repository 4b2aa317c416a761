/*
 * Decodes response bodies by their declared character set and unifies line breaks.
 * DeclaredBodyToText takes the charset from the header and tries UTF-8, then the ANSI code page,
 * then Qt's decoder, and falls back to UTF-8. NormalizeLineBreaks is independent of the decoding
 * and works on text already converted.
 */
#include "core/ResponseText.h"

#include "deployment/DeploymentSettings.h"
#include "platform/AnsiCodePage.h"
#include "platform/DebugLog.h"

#include <QList>
#include <QStringDecoder>

namespace {

// Returns the first charset parameter in lower case without its quotes: `text/html; Charset="GBK"`
// gives gbk. Empty when there is none, or when spaces stand before the equals sign.
QByteArray CharsetOf(const QByteArray& contentType)
{
    for (const QByteArray& rawParameter : contentType.split(';')) {
        const QByteArray parameter = rawParameter.trimmed();
        if (parameter.toLower().startsWith("charset=")) {
            QByteArray value = parameter.mid(8).trimmed();
            // The size test keeps a single quote character from counting as both the opening and
            // the closing one.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
            }
            return value.trimmed().toLower();
        }
    }
    return {};
}

// Expects a lower-case name, as CharsetOf returns it. A code page number of 1252, for example,
// would match cp1252 and windows-1252 besides the configured name.
bool IsAnsiCodePage(const QByteArray& charset)
{
    const QByteArray configured =
        QByteArray(deployment::kAnsiCodePageName.data(), static_cast<qsizetype>(deployment::kAnsiCodePageName.size()))
            .toLower();
    const QByteArray windowsName = "cp" + QByteArray::number(deployment::kAnsiCodePage);
    const QByteArray windowsName2 = "windows-" + QByteArray::number(deployment::kAnsiCodePage);
    if (charset == configured || charset == windowsName || charset == windowsName2) {
        return true;
    }
    // GB2312 is a subset of GBK: its documents read correctly through the GBK conversion.
    return configured == "gbk" && (charset == "gb2312" || charset == "x-gbk");
}

} // namespace

QString AnsiBodyToText(const QByteArray& body)
{
    return QString::fromStdString(platform::AnsiToUtf8(std::string_view(body.constData(), body.size())));
}

QString DeclaredBodyToText(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = CharsetOf(contentType);
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8") {
        return QString::fromUtf8(body);
    }
    if (IsAnsiCodePage(charset)) {
        return AnsiBodyToText(body);
    }
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) {
        return decoder.decode(body);
    }
    DebugLog("Unknown charset " + charset.toStdString() + ", read as UTF-8");
    return QString::fromUtf8(body);
}

QString NormalizeLineBreaks(const QString& text)
{
    if (text.isEmpty()) {
        return text;
    }
    QString result;
    // Room for one added character per 32, plus the closing CR LF; a text with more lone breaks
    // just makes the string grow.
    result.reserve(text.size() + text.size() / 32 + 2);
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        if (c != u'\r' && c != u'\n') {
            continue;
        }
        result.append(QStringView(data + runStart, i - runStart));
        result.append(u"\r\n");
        // A CR LF pair counts as one break, so its LF is skipped. "a\rb\r\n\nc" becomes
        // "a\r\nb\r\n\r\nc\r\n": three breaks, and one added at the end.
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n') {
            ++i;
        }
        runStart = i + 1;
    }
    // After a final break runStart equals size, so no second break is added.
    if (runStart < size) {
        result.append(QStringView(data + runStart, size - runStart));
        result.append(u"\r\n");
    }
    return result;
}
