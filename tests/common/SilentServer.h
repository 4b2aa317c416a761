/*
 * Listens on a loopback port the system picks and keeps the accepted sockets without reading or
 * writing, so a client's request stays pending. Connections are counted once the event loop has
 * run the handler.
 */
#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <stdexcept>
#include <vector>

// A server that accepts connections and never answers.
class SilentServer
{
public:
    SilentServer()
    {
        if (!server_.listen(QHostAddress::LocalHost, 0)) {
            throw std::runtime_error("cannot listen");
        }
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                held_.emplace_back(socket);
            }
        });
    }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + path;
    }
    size_t Connections() const { return held_.size(); }

private:
    QTcpServer server_;
    // Declared after server_, so the sockets go first; the server, their parent, would otherwise
    // delete them too.
    std::vector<std::unique_ptr<QTcpSocket>> held_;
};
