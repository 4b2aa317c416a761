#pragma once

#include <QByteArray>
#include <QMap>

#include <optional>

// The HTTP side of the simulators: reading a request off a socket, writing an answer.
namespace peer {

struct THttpRequest
{
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Takes the first complete request (with its Content-Length body) off the front of what a socket has
// sent so far; nothing while it is still incomplete.
std::optional<THttpRequest> TakeHttpRequest(QByteArray& received);

QByteArray ReasonPhrase(int status);

// A whole answer with its length, after which the connection closes. No Content-Type header when the
// type is empty; extraHeaders are whole lines, each ending with CR LF.
QByteArray HttpResponse(int status, const QByteArray& contentType, const QByteArray& body,
                        const QByteArray& extraHeaders = {});

} // namespace peer
