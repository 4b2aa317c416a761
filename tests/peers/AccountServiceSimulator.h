#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// The operator's HTTP account service on a loopback port: takes the signed registration form at
// POST /user/reg, checks its signature and answers with a JSON "msg" as the operator's service does.
// A test can make it answer otherwise (a status, a body, a content type).
class TAccountServiceSimulator : public QObject
{
    Q_OBJECT

public:
    // The request as the service received it.
    struct TRequest
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QMap<QString, QString> fields; // form fields, decoded
        bool signatureValid = false;
    };

    explicit TAccountServiceSimulator(QObject* parent = nullptr);

    // On 127.0.0.1; port 0 picks a free one.
    bool Listen(quint16 port = 0);
    quint16 Port() const { return server_.serverPort(); }
    QString BaseUrl() const;

    // Accounts that exist already.
    void AddAccount(const QString& name) { accounts_.insert(name); }
    bool HasAccount(const QString& name) const { return accounts_.contains(name); }

    // Answer every request with this status, content type and body instead of the service's logic
    // (status 0 turns it off again).
    void SetFixedAnswer(int status, QByteArray contentType, QByteArray body);

    int RequestCount() const { return requestCount_; }
    const TRequest& LastRequest() const { return last_; }

signals:
    void RequestHandled();

private:
    void OnNewConnection();
    void OnRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket);

    QTcpServer server_;
    QSet<QString> accounts_;
    int fixedStatus_ = 0;
    QByteArray fixedContentType_;
    QByteArray fixedBody_;
    int requestCount_ = 0;
    TRequest last_;
};
