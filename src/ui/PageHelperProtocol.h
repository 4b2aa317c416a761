#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>

// The lines the launcher and its page program (launcher-webpage) exchange through the program's standard
// input and output: one command or event per line, UTF-8, addresses in their encoded form (which holds no
// line break).
namespace pagehelper {

// Longer lines are no part of the exchange.
inline constexpr qsizetype kMaxLine = 64 * 1024;

enum class CommandKind
{
    Unknown,
    Embed, // "embed <window> <width> <height>": show the page inside that native window
    Size,  // "size <width> <height>"
    Load,  // "load <address>"
};

struct Command
{
    CommandKind Kind = CommandKind::Unknown;
    std::uint64_t Window = 0;
    int Width = 0;
    int Height = 0;
    QUrl Url;
};

QByteArray EmbedCommand(std::uint64_t window, int width, int height);
QByteArray SizeCommand(int width, int height);
QByteArray LoadCommand(const QUrl& url);
Command ParseCommand(const QByteArray& line);

enum class EventKind
{
    Unknown,
    Loaded,  // "loaded <1|0> <address>": a page finished loading, or failed to
    Title,   // "title <text>"
    Url,     // "url <address>"
    Refused, // "refused <scheme>": the page refused to go to an address
};

struct Event
{
    EventKind Kind = EventKind::Unknown;
    bool Ok = false;
    QUrl Url;
    QString Text;
};

QByteArray LoadedEvent(bool ok, const QUrl& url);
QByteArray TitleEvent(const QString& title);
QByteArray UrlEvent(const QUrl& url);
// Only the scheme travels: the launcher logs it, and addresses can carry session tokens.
QByteArray RefusedEvent(const QUrl& url);
Event ParseEvent(const QByteArray& line);

} // namespace pagehelper
