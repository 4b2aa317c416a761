#include "ui/PageHelperProtocol.h"

#include <QList>

namespace pagehelper {

namespace {

// A size the page can take: positive and no larger than any screen.
bool ReadSize(const QByteArray& widthText, const QByteArray& heightText, int& width, int& height)
{
    bool widthOk = false;
    bool heightOk = false;
    width = widthText.toInt(&widthOk);
    height = heightText.toInt(&heightOk);
    constexpr int kLargest = 1 << 15;
    return widthOk && heightOk && width >= 0 && height >= 0 && width <= kLargest && height <= kLargest;
}

QByteArray Joined(const char* word, const QByteArray& rest)
{
    return QByteArray(word) + ' ' + rest;
}

QByteArray SizeText(int width, int height)
{
    return QByteArray::number(width) + ' ' + QByteArray::number(height);
}

} // namespace

QByteArray EmbedCommand(std::uint64_t window, int width, int height)
{
    return Joined("embed", QByteArray::number(static_cast<qulonglong>(window)) + ' ' + SizeText(width, height));
}

QByteArray SizeCommand(int width, int height)
{
    return Joined("size", SizeText(width, height));
}

QByteArray LoadCommand(const QUrl& url)
{
    return Joined("load", url.toEncoded());
}

Command ParseCommand(const QByteArray& line)
{
    Command command;
    const QList<QByteArray> words = line.trimmed().split(' ');
    const QByteArray& verb = words.first();
    if (verb == "embed" && words.size() == 4) {
        bool windowOk = false;
        command.Window = words[1].toULongLong(&windowOk);
        if (windowOk && command.Window != 0 && ReadSize(words[2], words[3], command.Width, command.Height)) {
            command.Kind = CommandKind::Embed;
        }
    } else if (verb == "size" && words.size() == 3) {
        if (ReadSize(words[1], words[2], command.Width, command.Height)) {
            command.Kind = CommandKind::Size;
        }
    } else if (verb == "load" && words.size() == 2) {
        command.Url = QUrl::fromEncoded(words[1], QUrl::StrictMode);
        if (command.Url.isValid()) {
            command.Kind = CommandKind::Load;
        }
    }
    return command;
}

QByteArray LoadedEvent(bool ok, const QUrl& url)
{
    return Joined("loaded", QByteArray(ok ? "1" : "0") + ' ' + url.toEncoded());
}

QByteArray TitleEvent(const QString& title)
{
    // A title is one line here; a page's title with line breaks shows them as spaces anyway.
    QString oneLine = title;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return Joined("title", oneLine.toUtf8());
}

QByteArray UrlEvent(const QUrl& url)
{
    return Joined("url", url.toEncoded());
}

QByteArray RefusedEvent(const QUrl& url)
{
    return Joined("refused", url.scheme().toUtf8().toPercentEncoding());
}

Event ParseEvent(const QByteArray& line)
{
    Event event;
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = space < 0 ? line : line.left(space);
    const QByteArray rest = space < 0 ? QByteArray() : line.mid(space + 1);
    if (verb == "loaded" && (rest.startsWith("1 ") || rest.startsWith("0 "))) {
        event.Kind = EventKind::Loaded;
        event.Ok = rest.startsWith('1');
        event.Url = QUrl::fromEncoded(rest.mid(2));
    } else if (verb == "title") {
        event.Kind = EventKind::Title;
        event.Text = QString::fromUtf8(rest);
    } else if (verb == "url") {
        event.Kind = EventKind::Url;
        event.Url = QUrl::fromEncoded(rest);
    } else if (verb == "refused") {
        event.Kind = EventKind::Refused;
        event.Text = QString::fromUtf8(QByteArray::fromPercentEncoding(rest));
    }
    return event;
}

} // namespace pagehelper
