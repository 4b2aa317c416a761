#pragma once

#include <QByteArray>
#include <QString>

// Turning HTTP answer bodies into text: one policy for every caller.
//
// The character set is the first of:
//   1. the charset parameter of the Content-Type ("text/html; charset=gbk", quoted or not);
//   2. for an HTML answer, or one without a Content-Type: a <meta ... charset=...> declaration in the
//      body's first 1024 bytes (where browsers look for it);
//   3. UTF-8 for JSON (application/json, application/...+json), which is UTF-8 unless it says otherwise.
// Then the set decides the decoding:
//   - UTF-8 (a leading byte-order mark is dropped);
//   - the deployment's ANSI code page under any of its names (for GBK: gbk, cp936, windows-936, and its
//     subsets gb2312 and x-gbk) through the platform conversion, so that it reads exactly as the records
//     and the settings file do, whether or not Qt knows the set;
//   - another set that Qt's decoder knows: that decoder;
//   - none at all, or one that nobody knows (logged): UTF-8 when the bytes are valid UTF-8, else
//     ISO-8859-1, byte for byte (HTTP/1.1's old default for text, and it loses no byte).
QString BodyToText(const QByteArray& body, const QByteArray& contentType);

// The character set that decides BodyToText (steps 1 to 3), in lower case; empty when there is none.
QByteArray BodyCharset(const QByteArray& body, const QByteArray& contentType);

// A body in the deployment's ANSI code page whatever it declares (the operator's documents written on
// Windows), through the platform conversion.
QString AnsiBodyToText(const QByteArray& body);

// A document that may come from either world: UTF-8 when its bytes are valid UTF-8 (our tools write
// UTF-8, and text in the ANSI code page with Chinese in it is practically never valid UTF-8), else the
// ANSI code page as AnsiBodyToText reads it. A leading byte-order mark is dropped.
QString Utf8OrAnsiBodyToText(const QByteArray& body);

// Line breaks of any kind (CR LF, CR, LF) become CR LF, and a text that does not end with one gets one;
// the empty text stays empty.
QString NormalizeLineBreaks(const QString& text);
