#include "net/BodyText.h"

#include "deployment/DeploymentSettings.h"
#include "net/QtDebugLog.h"
#include "platform/AnsiCodePage.h"

#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Browsers look for a <meta> declaration in this much of the body.
constexpr qsizetype kMetaPrescanBytes = 1024;

// "text/html; charset=x" -> "text/html"
QByteArray MediaTypeOf(const QByteArray& contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

QByteArray Unquoted(QByteArray value)
{
    // Trimming happens outside and again inside the quotes, so "\" GBK \"" with its quotes comes
    // out as gbk.
    value = value.trimmed();
    if (value.size() >= 2 &&
        ((value.startsWith('"') && value.endsWith('"')) || (value.startsWith('\'') && value.endsWith('\'')))) {
        value = value.mid(1, value.size() - 2);
    }
    return value.trimmed().toLower();
}

QByteArray HeaderCharset(const QByteArray& contentType)
{
    const QList<QByteArray> parameters = contentType.split(';');
    // Part 0 is the media type itself. The first charset parameter wins; if its value is empty,
    // BodyCharset goes on as if there were none.
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals > 0 && parameter.left(equals).trimmed().toLower() == "charset") {
            return Unquoted(parameter.mid(equals + 1));
        }
    }
    return {};
}

QByteArray MetaCharset(const QByteArray& body)
{
    // Anything but ">" may stand before the word, so both <meta charset="gbk"> and the older
    // content="text/html; charset=gbk" form match. The name ends at the first character outside
    // the class, such as the closing quote.
    static const QRegularExpression meta(QStringLiteral(R"(<meta[^>]*charset\s*=\s*["']?([\w.:-]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Latin-1 gives every byte a character, so a multi-byte character cut at the limit does no
    // harm and the ASCII tag stays readable.
    const QRegularExpressionMatch match = meta.match(QString::fromLatin1(body.left(kMetaPrescanBytes)));
    return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

bool IsHtml(const QByteArray& mediaType)
{
    // A response without a media type counts as HTML, so its meta declaration is still looked for.
    return mediaType.isEmpty() || mediaType == "text/html" || mediaType == "application/xhtml+xml";
}

bool IsJson(const QByteArray& mediaType)
{
    return mediaType == "application/json" || (mediaType.startsWith("application/") && mediaType.endsWith("+json"));
}

bool IsUtf8(const QByteArray& charset)
{
    return charset == "utf-8" || charset == "utf8";
}

bool IsAnsiCodePage(const QByteArray& charset)
{
    const QByteArray configured =
        QByteArray(deployment::kAnsiCodePageName.data(), static_cast<qsizetype>(deployment::kAnsiCodePageName.size()))
            .toLower();
    // With code page 936, for example, both cp936 and windows-936 are accepted.
    const QByteArray number = QByteArray::number(deployment::kAnsiCodePage);
    if (charset == configured || charset == "cp" + number || charset == "windows-" + number) {
        return true;
    }
    // GB2312 is a subset of GBK: its documents read correctly through the GBK conversion.
    return configured == "gbk" && (charset == "gb2312" || charset == "x-gbk");
}

// UTF-8 when the bytes are valid UTF-8, else each byte as the character of the same code.
QString Utf8OrLatin1(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Qt decodes lazily, when the result becomes a QString. Storing it as one here makes hasError
    // below report on the whole body; the stateless flag makes a sequence cut off at the end an
    // error too.
    QString text = decoder.decode(body);
    return decoder.hasError() ? QString::fromLatin1(body) : text;
}

} // namespace

QByteArray BodyCharset(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset = HeaderCharset(contentType);
    const QByteArray mediaType = MediaTypeOf(contentType);
    if (charset.isEmpty() && IsHtml(mediaType)) {
        charset = MetaCharset(body);
    }
    if (charset.isEmpty() && IsJson(mediaType)) {
        charset = "utf-8";
    }
    return charset;
}

QString BodyToText(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray charset = BodyCharset(body, contentType);
    if (IsUtf8(charset)) {
        // A declared UTF-8 is taken at its word: invalid bytes become replacement characters, with
        // no fallback to Latin-1.
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless).decode(body);
    }
    if (charset.isEmpty()) {
        return Utf8OrLatin1(body);
    }
    // This comes before Qt's decoder, which may not know the code page on a given system.
    if (IsAnsiCodePage(charset)) {
        return AnsiBodyToText(body);
    }
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) {
        return decoder.decode(body);
    }
    DebugLogText(QStringLiteral("Unknown charset %1, read as UTF-8 (byte for byte where it is no UTF-8)")
                     .arg(QString::fromLatin1(charset)));
    return Utf8OrLatin1(body);
}

QString AnsiBodyToText(const QByteArray& body)
{
    return QString::fromStdString(
        platform::AnsiToUtf8(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))));
}

QString Utf8OrAnsiBodyToText(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    return decoder.hasError() ? AnsiBodyToText(body) : text;
}

// Turns CR, LF and CRLF each into CRLF and ends non-empty text with one: "a\rb\n\nc" becomes
// "a\r\nb\r\n\r\nc\r\n". Empty text stays empty.
QString NormalizeLineBreaks(const QString& text)
{
    if (text.isEmpty()) {
        return text;
    }
    QString result;
    // Room for one added character per 32 and the final break; text with shorter lines just makes
    // the string grow.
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
        // Skipping the LF makes CRLF one break. The bounds test comes first, for a CR that ends
        // the text.
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n') {
            ++i;
        }
        runStart = i + 1;
    }
    // Nothing is left here when the text already ended in a break, so no second one is added.
    if (runStart < size) {
        result.append(QStringView(data + runStart, size - runStart));
        result.append(u"\r\n");
    }
    return result;
}
