#pragma once

#include <QByteArray>
#include <QString>

// Turning HTTP response bodies into text.

// A body in the system ANSI code page (the operator's documents written on Windows).
QString AnsiBodyToText(const QByteArray& body);

// A body in the character set that its Content-Type header declares; UTF-8 when it declares none.
// The ANSI code page (and its usual aliases) goes through the platform conversion; a set that neither
// knows is read as UTF-8 and logged.
QString DeclaredBodyToText(const QByteArray& body, const QByteArray& contentType);

// Line breaks of any kind (CR LF, CR, LF) become CR LF, and a text that does not end with one gets one;
// the empty text stays empty.
QString NormalizeLineBreaks(const QString& text);
