/*
 * Cuts HTTP requests out of a receive buffer and builds whole replies as byte arrays, without
 * touching a socket. A caller appends what arrives and calls TakeHttpRequest again; the buffer
 * changes only when a request is complete.
 */
#include "peers/HttpPeer.h"

#include <QList>

namespace peer {

std::optional<THttpRequest> TakeHttpRequest(QByteArray& received)
{
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return std::nullopt;
    }
    THttpRequest request;
    // Splitting at LF leaves a CR on the line ends, which trimmed() takes off.
    const QList<QByteArray> lines = received.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped; a repeated header keeps its last
        // value.
        if (colon > 0) {
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
    }
    const qsizetype bodyStart = headerEnd + 4;
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // Compares by subtraction because bodyStart plus a huge announced length could overflow.
    if (length < 0 || received.size() - bodyStart < length) {
        return std::nullopt; // the body is still coming
    }
    request.body = received.mid(bodyStart, length);
    // Bytes past the body stay, as the start of the next request.
    received.remove(0, bodyStart + length);
    return request;
}

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray HttpResponse(int status, const QByteArray& contentType, const QByteArray& body,
                        const QByteArray& extraHeaders)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty()) {
        response += "Content-Type: " + contentType + "\r\n";
    }
    return response + extraHeaders + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace peer
