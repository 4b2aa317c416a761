/*
 * Answers a request with a reply chosen by path prefix, built to strain or mislead the client, and
 * with a plain 404 for other paths. The endless bodies refill from the socket's own bytesWritten
 * signal and the slow one runs on a timer, so the handler returns at once and the event loop does
 * the rest.
 */
#include "peers/HostileHttpAnswer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Keeps some bytes on their way, no more: the peer must not be the one whose memory grows.
void StreamForEver(QTcpSocket& socket)
{
    const QByteArray chunk(64 * 1024, 'x');
    const auto refill = [socket = QPointer<QTcpSocket>(&socket), chunk] {
        // From an empty buffer, four chunks of 64 KiB reach the 256 KiB mark; the loop then stops
        // until the client has taken some.
        while (socket && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024) {
            socket->write(chunk);
        }
    };
    QObject::connect(&socket, &QIODevice::bytesWritten, &socket, refill);
    refill();
}

void Redirect(QTcpSocket& socket, const QByteArray& location)
{
    socket.write("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
}

} // namespace

TScriptedHttpPeer::Answer HostileHttpAnswer()
{
    return [](const peer::THttpRequest& request, QTcpSocket& socket) {
        const QByteArray& path = request.path;
        if (path.startsWith("/endless/")) {
            socket.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            StreamForEver(socket);
        } else if (path.startsWith("/huge/")) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Length: 1125899906842624\r\n\r\n");
            StreamForEver(socket);
        } else if (path.startsWith("/slow/")) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
            // The socket owns the timer, so the drip ends with it; the promised 1000 bytes would
            // take over a quarter of an hour.
            auto* timer = new QTimer(&socket);
            QObject::connect(timer, &QTimer::timeout, &socket, [&socket] { socket.write("{"); });
            timer->start(1000);
        } else if (path.startsWith("/loop/")) {
            Redirect(socket, path);
        } else if (path.startsWith("/to-file/")) {
            Redirect(socket, "file:///etc/passwd");
        } else if (path.startsWith("/to-ftp/")) {
            Redirect(socket, "ftp://127.0.0.1/list.json");
        } else {
            socket.write(peer::HttpResponse(404, {}, {}));
        }
    };
}
