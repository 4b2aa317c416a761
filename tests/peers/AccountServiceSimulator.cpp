/*
 * Plays the account registration service on the loopback address. Bytes gather on each socket
 * until they form a whole request, which is split into form fields, checked for its signature,
 * kept as the last request and answered, after which the connection closes. Registered names stay
 * in memory for the life of the object, so a repeated name is refused, unless a fixed answer
 * overrides all of this.
 */
#include "peers/AccountServiceSimulator.h"

#include "deployment/DeploymentSettings.h"
#include "peers/HttpPeer.h"

#include <QTcpSocket>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace {

constexpr char kBufferProperty[] = "peerBuffer";

// The service's side of the signature: the fields other than "sign" as "name=value", sorted without
// regard to case, joined by "&", every character above 127 as "?", HMAC-SHA1 with the sign key.
bool SignatureValid(const QMap<QString, QString>& fields)
{
    QStringList parameters;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() != QStringLiteral("sign")) {
            parameters.push_back(it.key() + QLatin1Char('=') + it.value());
        }
    }
    // The map orders names by case, "Zeta" before "alpha", so a new sort is needed. Fields Name=b
    // and age=3 give "age=3&Name=b".
    std::sort(parameters.begin(), parameters.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QByteArray text;
    // Works on UTF-16 units, so a character outside the basic plane gives two question marks.
    for (const QChar c : parameters.join(QLatin1Char('&'))) {
        text += c.unicode() > 127 ? '?' : static_cast<char>(c.unicode());
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), deployment::kRegisterSignKey.data(), static_cast<int>(deployment::kRegisterSignKey.size()),
         reinterpret_cast<const unsigned char*>(text.constData()), static_cast<std::size_t>(text.size()), digest,
         &length);
    // toHex writes lower case, so a signature in capitals fails, and so does a missing one, which
    // reads as empty.
    return QByteArray(reinterpret_cast<const char*>(digest), length).toHex() ==
           fields.value(QStringLiteral("sign")).toLatin1();
}

} // namespace

TAccountServiceSimulator::TAccountServiceSimulator(QObject* parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &TAccountServiceSimulator::OnNewConnection);
}

bool TAccountServiceSimulator::Listen(quint16 port)
{
    return server_.listen(QHostAddress::LocalHost, port);
}

QString TAccountServiceSimulator::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(Port());
}

// A status of 0 brings back the normal answers.
void TAccountServiceSimulator::SetFixedAnswer(int status, QByteArray contentType, QByteArray body)
{
    fixedStatus_ = status;
    fixedContentType_ = std::move(contentType);
    fixedBody_ = std::move(body);
}

void TAccountServiceSimulator::OnNewConnection()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QIODevice::readyRead, this, [this, socket] { OnRead(socket); });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TAccountServiceSimulator::OnRead(QTcpSocket* socket)
{
    QByteArray received = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    const std::optional<peer::THttpRequest> http = peer::TakeHttpRequest(received);
    // Stored back even when no request is complete, so the next readyRead continues from these
    // bytes.
    socket->setProperty(kBufferProperty, received);
    if (!http) {
        return;
    }
    TRequest request;
    request.method = http->method;
    request.path = http->path;
    request.headers = http->headers;
    request.body = http->body;
    for (const QByteArray& pair : request.body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        QByteArray value = pair.mid(equals + 1);
        // Must come before the percent decoding, or an encoded plus would turn into a space:
        // "a+b%2Bc" is "a b+c".
        value.replace('+', ' ');
        request.fields.insert(QString::fromUtf8(pair.left(equals)),
                              QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    request.signatureValid = SignatureValid(request.fields);
    // Answer reads last_, so it is set first.
    last_ = request;
    ++requestCount_;
    Answer(socket);
}

// The signature is checked before the name, so a badly signed request never adds an account.
// Refusals of a registration keep HTTP status 200 and differ in the JSON code: -1 for the
// signature, 0 for a name in use, 1 for success.
void TAccountServiceSimulator::Answer(QTcpSocket* socket)
{
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    if (fixedStatus_ != 0) {
        status = fixedStatus_;
        contentType = fixedContentType_;
        body = fixedBody_;
    } else if (last_.method != "POST" || last_.path != "/user/reg") {
        status = 404;
        body = "not found";
    } else if (!last_.signatureValid) {
        body = QStringLiteral(R"({"code":-1,"msg":"签名错误"})").toUtf8();
    } else if (accounts_.contains(last_.fields.value(QStringLiteral("username")))) {
        body = QStringLiteral(R"({"code":0,"msg":"用户名已存在"})").toUtf8();
    } else {
        accounts_.insert(last_.fields.value(QStringLiteral("username")));
        body = QStringLiteral(R"({"code":1,"msg":"注册成功"})").toUtf8();
    }
    socket->write(peer::HttpResponse(status, contentType, body));
    // Closes only after the pending bytes are written, so the answer is not cut off.
    socket->disconnectFromHost();
    emit RequestHandled();
}
