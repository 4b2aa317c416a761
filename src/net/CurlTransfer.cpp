#include "net/CurlTransfer.h"

#include "net/CurlSession.h"

#include <QtNetwork/qtnetworkglobal.h>
#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#endif

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>

namespace {

// libcurl's largest receive buffer: fewer, larger reads and writes on a fast link.
constexpr long kReceiveBufferBytes = 512 * 1024;

} // namespace

QByteArray CurlAnswer::Header(const char* name) const
{
    for (auto it = headers.crbegin(); it != headers.crend(); ++it) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0) {
            return it->second;
        }
    }
    return {};
}

TCurlTransfer::TCurlTransfer(TCurlSession& session, ICurlTransferListener& listener)
    : session_(&session), listener_(listener), easy_(curl_easy_init())
{
    if (easy_ == nullptr) {
        throw std::bad_alloc();
    }
}

TCurlTransfer::~TCurlTransfer()
{
    if (added_ && session_) {
        session_->Remove(*this);
    }
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
}

bool TCurlTransfer::InsideCurl() const
{
    return session_ && session_->Acting();
}

QString TCurlTransfer::Start(const Request& request)
{
    url_ = request.url;
    postBody_ = request.postBody;
    for (const QByteArray& header : request.headers) {
        headers_ = curl_slist_append(headers_, header.constData());
    }
#if QT_CONFIG(ssl)
    for (const QSslCertificate& authority : QSslConfiguration::defaultConfiguration().caCertificates()) {
        authorities_.append(authority.toDer());
    }
#endif
    CURL* easy = easy_;
    curl_easy_setopt(easy, CURLOPT_URL, url_.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // As with Qt's engine, which the launcher gives no proxy: an http_proxy in the player's environment
    // must not send game files elsewhere.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, request.allowHttp2 ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!authorities_.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &TCurlTransfer::OnTlsContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
    if (!request.userAgent.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.constData());
    }
    if (request.post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody_.constData());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size()));
    }
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TCurlTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TCurlTransfer::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TCurlTransfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_);
    // Time-outs are the caller's (no byte for so long); libcurl must not raise signals for them.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (!session_ || !session_->Add(*this)) {
        return QStringLiteral("libcurl refused the transfer");
    }
    added_ = true;
    return {};
}

size_t TCurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<TCurlTransfer*>(self);
    const size_t bytes = size * count;
    if (transfer->stopped_) {
        return 0;
    }
    transfer->listener_.BytesMoved();
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    CurlAnswer& answer = transfer->answer_;
    if (line.startsWith("HTTP/")) {
        // A new answer begins: an interim one before it is forgotten.
        answer = {};
        const QList<QByteArray> parts = line.split(' ');
        answer.status = parts.size() > 1 ? parts[1].toInt() : 0;
        const qsizetype reason = line.indexOf(' ', line.indexOf(' ') + 1);
        answer.reasonPhrase = reason > 0 ? line.mid(reason + 1) : QByteArray();
        return bytes;
    }
    if (line.isEmpty()) {
        if (answer.status >= 200 && !transfer->listener_.AnswerArrived(answer)) {
            transfer->stopped_ = true;
            return 0;
        }
        return bytes;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        answer.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return bytes;
}

size_t TCurlTransfer::OnWrite(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<TCurlTransfer*>(self);
    const size_t bytes = size * count;
    if (transfer->stopped_) {
        return 0;
    }
    transfer->listener_.BytesMoved();
    if (!transfer->listener_.BodyArrived(data, static_cast<qint64>(bytes))) {
        transfer->stopped_ = true;
        return 0;
    }
    return bytes;
}

int TCurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* transfer = static_cast<TCurlTransfer*>(self);
    if (transfer->stopped_) {
        return 1;
    }
    if (uploaded != transfer->lastMoved_) {
        transfer->lastMoved_ = uploaded;
        transfer->listener_.BytesMoved();
    }
    return 0;
}

CURLcode TCurlTransfer::OnTlsContext(CURL*, void* context, void* self)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    for (const QByteArray& der : static_cast<TCurlTransfer*>(self)->authorities_) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
        X509* certificate = d2i_X509(nullptr, &bytes, der.size());
        if (certificate == nullptr) {
            return CURLE_SSL_CERTPROBLEM;
        }
        // Already there (the system knows it too) is no failure.
        X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
    }
    return CURLE_OK;
}

void TCurlTransfer::Done(CURLcode code)
{
    added_ = false;
    if (stopped_) {
        return;
    }
    stopped_ = true;
    QString error;
    if (code != CURLE_OK) {
        error = error_[0] != '\0' ? QString::fromLocal8Bit(error_) : QString::fromLatin1(curl_easy_strerror(code));
    }
    listener_.TransferEnded(error, false);
}

void TCurlTransfer::Settled()
{
    if (!stopped_) {
        listener_.Settled();
    }
}

void TCurlTransfer::SessionGone()
{
    added_ = false;
    session_ = nullptr;
    if (!stopped_) {
        stopped_ = true;
        listener_.TransferEnded(QStringLiteral("the request was dropped"), true);
    }
}
