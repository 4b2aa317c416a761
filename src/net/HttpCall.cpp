/*
 * Runs one HTTP request through Qt and brings its possible endings to a single result. Start
 * checks the address, builds the request and connects the reply; OnMetaData judges the headers,
 * OnReadyRead passes the body to the sink or gathers it in the result, and OnRedirected checks
 * each hop. OnFinished names the failure, if there is one, and Complete publishes the result once.
 * abortFailure_ is the gate between them: once it is set, the handlers take no more data, and the
 * first failure is the one reported.
 */
#include "net/HttpCall.h"

#include "net/WebAddress.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QtNetwork/qtnetworkglobal.h>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

namespace {

constexpr int kCancelPollMs = 100;
// A bounded read buffer lets the network thread hand over large chunks at a steady pace; unbounded,
// large answers arrive in many tiny pieces.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

QString LargerThan(qint64 maxBytes)
{
    return QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
}

// An address for the log: without user name and password.
QString ForLog(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo);
}

bool IsSuccess(int status)
{
    return status >= 200 && status <= 299;
}

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

// "bytes 100-199/1000" (or ".../*"): first byte and size of the resource (-1 when not given).
bool ParseContentRange(const QByteArray& header, qint64& first, qint64& size)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    if (!match.hasMatch()) {
        return false;
    }
    first = match.captured(1).toLongLong();
    size = match.captured(3) == u"*" ? -1 : match.captured(3).toLongLong();
    return true;
}

// "bytes */1000" of a 416 answer: the size of the resource, -1 when not given.
qint64 UnsatisfiedRangeSize(const QByteArray& header)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*bytes\s+\*/(\d+)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// A header of the answer itself. Following a redirect, Qt appends each response's headers to the ones
// before ("Content-Length: 145, 318") and keeps the first parsed Content-Length: the last value is the
// final answer's.
QByteArray AnswerHeader(const QNetworkReply& reply, const char* name)
{
    const QByteArray value = reply.rawHeader(name);
    // Without a comma lastIndexOf gives -1, so the cut starts at 0 and the whole value is kept;
    // "145, 318" gives "318".
    return value.mid(value.lastIndexOf(',') + 1).trimmed();
}

qint64 AnswerLength(const QNetworkReply& reply)
{
    bool ok = false;
    const qint64 length = AnswerHeader(reply, "Content-Length").toLongLong(&ok);
    // Missing, unreadable and negative lengths all become -1, which the callers take as unknown.
    return ok && length >= 0 ? length : -1;
}

} // namespace

// Judges one hop and returns the reason for refusing it, or an empty string when it may go on.
// From http to https is allowed, the opposite direction is not.
QString RedirectRefusal(const QUrl& from, const QUrl& to)
{
    if (!IsWebAddress(to)) {
        return QStringLiteral("a redirect to an address that is not http or https is refused: ") + ForLog(to);
    }
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        to.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("a redirect from https to http is refused: ") + ForLog(to);
    }
    return {};
}

THttpCall::THttpCall(QNetworkAccessManager& manager, HttpRequest request, QObject* parent)
    : TNetTask(parent), manager_(manager), request_(std::move(request))
{
    // Limits silence, not the total time, because signs of progress restart it: with a limit of 30
    // s, a transfer that brings data every 20 s can run for hours.
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] {
        Abort(HttpFailure::TimedOut, QStringLiteral("no data for %1 ms").arg(request_.transferTimeout.count()));
    });
    // The callback is asked on a timer and not when data comes, so a cancel also takes effect
    // while the server is silent.
    cancelPoll_.setInterval(kCancelPollMs);
    connect(&cancelPoll_, &QTimer::timeout, this, [this] {
        if (request_.cancelled && request_.cancelled()) {
            Cancel();
        }
    });
}

THttpCall::~THttpCall()
{
    if (reply_) {
        // abort() emits finished at once. Without the disconnect it would call OnFinished on an
        // object that is being destroyed.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void THttpCall::Start()
{
    if (!MarkStarted()) {
        return;
    }
    const QUrl url(request_.url, QUrl::TolerantMode);
    // The starting point for the redirect checks; OnRedirected moves it on with each accepted hop.
    current_ = url;
    if (!IsWebAddress(url)) {
        Abort(HttpFailure::Address, QStringLiteral("not an http or https address: ") + request_.url);
        return;
    }

    QNetworkRequest networkRequest(url);
    if (!request_.userAgent.isEmpty()) {
        networkRequest.setHeader(QNetworkRequest::UserAgentHeader, request_.userAgent);
    }
    if (request_.noCache) {
        networkRequest.setRawHeader("Cache-Control", "no-cache");
        networkRequest.setRawHeader("Pragma", "no-cache");
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    // A start of 0 asks for unencoded bytes but needs no Range header. A start of 500 sends both,
    // the range as "bytes=500-", and a negative start sends neither.
    if (request_.rangeStart >= 0) {
        // Qt would otherwise ask for gzip and unpack it: offsets would no longer be those of the resource.
        networkRequest.setRawHeader("Accept-Encoding", "identity");
    }
    if (request_.rangeStart > 0) {
        networkRequest.setRawHeader("Range", "bytes=" + QByteArray::number(request_.rangeStart) + '-');
    }
    // Qt itself refuses a redirect to another scheme, from https to http, or beyond the count; OnRedirected
    // checks every hop again by our own rule. (With the user-verified policy, Qt 6.4 loses the answer
    // after a few hops on one connection.)
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(request_.maxRedirects);
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, request_.allowHttp2);
#if QT_CONFIG(ssl)
    // The default already verifies a client's peer; said here so that no setting elsewhere can loosen it.
    QSslConfiguration tls = networkRequest.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    networkRequest.setSslConfiguration(tls);
#endif

    if (request_.method == HttpMethod::Post) {
        if (!request_.contentType.isEmpty()) {
            networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request_.contentType);
        }
        reply_ = manager_.post(networkRequest, request_.body);
    } else {
        reply_ = manager_.get(networkRequest);
    }
    reply_->setReadBufferSize(kReadBufferBytes);
    QNetworkReply* reply = reply_.data();
    connect(reply, &QNetworkReply::metaDataChanged, this, &THttpCall::OnMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &THttpCall::OnReadyRead);
    connect(reply, &QNetworkReply::redirected, this, &THttpCall::OnRedirected);
    connect(reply, &QNetworkReply::finished, this, &THttpCall::OnFinished);
    // This form of start() keeps the interval that is set below, so each progress signal grants a
    // full new time-out, during an upload as well.
    connect(reply, &QNetworkReply::uploadProgress, &idle_, qOverload<>(&QTimer::start));
    connect(reply, &QNetworkReply::downloadProgress, &idle_, qOverload<>(&QTimer::start));
    // Covers a reply deleted from outside, for instance along with its manager, which might
    // otherwise leave a waiting caller without an end.
    connect(reply, &QObject::destroyed, this, &THttpCall::OnReplyGone);
    idle_.start(static_cast<int>(request_.transferTimeout.count()));
    if (request_.cancelled) {
        cancelPoll_.start();
    }
}

void THttpCall::Cancel()
{
    Abort(HttpFailure::Cancelled, QStringLiteral("cancelled"));
}

void THttpCall::Abort(HttpFailure failure, const QString& error)
{
    // The first failure wins. This also stops a second round when the reply's abort, or a
    // callback, leads back here.
    if (!Started() || finished_ || abortFailure_ != HttpFailure::None) {
        return;
    }
    abortFailure_ = failure;
    abortError_ = error;
    if (reply_ && !reply_->isFinished()) {
        reply_->abort(); // finishes the reply at once: OnFinished
    }
    // With no reply, as for a refused address, or with one already finished, no finished signal
    // will follow, so the call is completed here.
    if (!finished_) {
        Complete();
    }
}

// Decides from the headers whether and where a body begins. It runs for Qt's signal and again from
// OnReadyRead and OnFinished as a fallback; bodyBegun_ keeps the sink from being begun twice.
void THttpCall::OnMetaData()
{
    if (finished_ || !reply_ || abortFailure_ != HttpFailure::None) {
        return;
    }
    idle_.start();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!IsSuccess(status) || bodyBegun_) {
        return; // a redirect on its way or an error status: the body is not kept
    }

    const qint64 length = AnswerLength(*reply_);
    // Unpacked on the way, the body outgrows its length: the size is not known then.
    const QByteArray encoding = AnswerHeader(*reply_, "Content-Encoding").toLower();
    const bool lengthIsSize = encoding.isEmpty() || encoding == "identity";
    bodyOffset_ = 0;
    total_ = lengthIsSize ? length : -1;
    if (status == 206) {
        const QByteArray range = AnswerHeader(*reply_, "Content-Range");
        qint64 first = -1;
        qint64 size = -1;
        if (request_.rangeStart <= 0 || !ParseContentRange(range, first, size) || first != request_.rangeStart) {
            Abort(HttpFailure::Range,
                  QStringLiteral("the server answered bytes \"%1\" instead of the rest from byte %2")
                      .arg(QString::fromLatin1(range))
                      .arg(request_.rangeStart));
            return;
        }
        bodyOffset_ = first;
        total_ = size >= 0 ? size : (length >= 0 ? first + length : -1);
    }
    // The limit covers the whole resource, including the part already held: with a limit of 1000
    // and offset 400, a length of 601 is refused. Unknown sizes of -1 pass here and are caught
    // while reading.
    if (length > request_.maxBytes - bodyOffset_ || total_ > request_.maxBytes) {
        Abort(HttpFailure::TooLarge, LargerThan(request_.maxBytes));
        return;
    }
    bodyBegun_ = true;
    // Bytes dropped from redirect bodies were counted here too, and must not count towards the
    // real body.
    received_ = 0;
    if (sink_ != nullptr) {
        const QString error = sink_->Begin(bodyOffset_);
        if (!error.isEmpty()) {
            Abort(HttpFailure::Sink, error);
            return;
        }
    } else {
        result_.body.clear();
        if (length > 0 && lengthIsSize) {
            result_.body.reserve(static_cast<qsizetype>(length));
        }
    }
    ReportProgress();
}

void THttpCall::OnReadyRead()
{
    if (finished_ || !reply_ || abortFailure_ != HttpFailure::None) {
        return;
    }
    idle_.start();
    // Data may arrive before the headers have been judged, so that is done first; a refusal there
    // ends the call before any byte is delivered.
    if (!bodyBegun_) {
        OnMetaData();
        if (abortFailure_ != HttpFailure::None) {
            return;
        }
    }
    QNetworkReply& reply = *reply_;
    if (!bodyBegun_) {
        // The body of an error status or of a redirect: read and dropped, but not without end.
        received_ += reply.skip(reply.bytesAvailable());
        if (received_ > request_.maxBytes) {
            Abort(HttpFailure::TooLarge, LargerThan(request_.maxBytes));
        }
        return;
    }
    qint64 available = 0;
    while ((available = reply.bytesAvailable()) > 0) {
        // Tested before reading, so no byte beyond the limit reaches the sink or the result. With
        // a limit of 1000, offset 400 and 500 received, 100 waiting bytes pass and 101 abort.
        if (available > request_.maxBytes - bodyOffset_ - received_) {
            Abort(HttpFailure::TooLarge, LargerThan(request_.maxBytes));
            return;
        }
        if (sink_ != nullptr) {
            // Allocated at the first piece and reused for the rest of the transfer.
            if (buffer_.isEmpty()) {
                buffer_.resize(kReadBufferBytes);
            }
            const qint64 count = reply.read(buffer_.data(), std::min<qint64>(available, buffer_.size()));
            if (count <= 0) {
                break;
            }
            received_ += count;
            const QString error = sink_->Write(buffer_.constData(), count);
            if (!error.isEmpty()) {
                Abort(HttpFailure::Sink, error);
                return;
            }
        } else {
            const qsizetype held = result_.body.size();
            // Grows the body by what is waiting, reads straight into the new space, then cuts it
            // back to what was really read. A failed read of -1 counts as 0, leaving the body as
            // it was.
            result_.body.resize(held + static_cast<qsizetype>(available));
            const qint64 count = reply.read(result_.body.data() + held, available);
            result_.body.resize(held + static_cast<qsizetype>(std::max<qint64>(count, 0)));
            if (count <= 0) {
                break;
            }
            received_ += count;
        }
    }
    ReportProgress();
}

void THttpCall::ReportProgress()
{
    if (request_.progress && abortFailure_ == HttpFailure::None) {
        // The offset is included, so a resume from byte 400 of 1000 starts at 400 and not at 0.
        // The total is -1 when it is not known.
        request_.progress(bodyOffset_ + received_, total_);
    }
}

void THttpCall::OnRedirected(const QUrl& target)
{
    if (finished_ || !reply_ || abortFailure_ != HttpFailure::None) {
        return;
    }
    idle_.start();
    ++redirects_;
    // With a maximum of 5, the fifth hop is followed and the sixth ends the call.
    if (redirects_ > request_.maxRedirects) {
        Abort(HttpFailure::Redirect, QStringLiteral("more than %1 redirects").arg(request_.maxRedirects));
        return;
    }
    // Compared with the previous hop, not the first address: http to https to http is refused at
    // its second step.
    const QString refusal = RedirectRefusal(current_, target);
    if (!refusal.isEmpty()) {
        Abort(HttpFailure::Redirect, refusal);
        return;
    }
    current_ = target;
}

void THttpCall::OnFinished()
{
    if (finished_ || !reply_) {
        return;
    }
    // Held as a reference because an abort inside OnReadyRead can complete the call and clear
    // reply_. The reply itself is deleted later, so it can still be read here.
    QNetworkReply& reply = *reply_;
    if (abortFailure_ == HttpFailure::None) {
        OnReadyRead(); // whatever came with the end
    }
    result_.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result_.reasonPhrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    result_.contentType = AnswerHeader(reply, "Content-Type");
    result_.finalUrl = reply.url();
    if (result_.status == 416) {
        result_.unsatisfiedRangeSize = UnsatisfiedRangeSize(AnswerHeader(reply, "Content-Range"));
    }
    if (abortFailure_ == HttpFailure::None) {
        const QNetworkReply::NetworkError error = reply.error();
        // Qt's redirect errors are tested before the status, because such a reply may still carry
        // its 3xx status and would get a vaguer message.
        if (error == QNetworkReply::TooManyRedirectsError) {
            abortFailure_ = HttpFailure::Redirect;
            abortError_ = QStringLiteral("more than %1 redirects").arg(request_.maxRedirects);
        } else if (error == QNetworkReply::InsecureRedirectError) {
            abortFailure_ = HttpFailure::Redirect;
            abortError_ = QStringLiteral("a redirect from https to http is refused");
        } else if (error == QNetworkReply::ProtocolUnknownError) {
            // The address itself was checked before: Qt refused where a redirect pointed.
            abortFailure_ = HttpFailure::Redirect;
            abortError_ = QStringLiteral("a redirect to an address that is not http or https is refused: ") +
                          QString::fromUtf8(reply.rawHeader("Location"));
        } else if (result_.status != 0 && !IsSuccess(result_.status)) {
            // The status goes before Qt's general error, since Qt also reports a 404 as an error
            // and the status says more. A 302 counts as a failed redirect only when Qt reports an
            // error with it.
            abortFailure_ = IsRedirect(result_.status) && error != QNetworkReply::NoError ? HttpFailure::Redirect
                                                                                          : HttpFailure::Status;
            abortError_ = QStringLiteral("HTTP status %1 %2")
                              .arg(result_.status)
                              .arg(QString::fromUtf8(result_.reasonPhrase))
                              .trimmed();
        } else if (error != QNetworkReply::NoError) {
            // A success status with a Qt error means that the transfer broke after the headers,
            // which a download may later resume.
            abortFailure_ = HttpFailure::Network;
            abortError_ = reply.errorString();
        } else {
            // For an empty resource this is where the sink's Begin runs, and a download empties
            // its old partial file there.
            if (!bodyBegun_) {
                // A success without any body at all: the sink still hears of it.
                OnMetaData();
            }
            // Qt takes a connection closed early for the end of the body.
            if (abortFailure_ == HttpFailure::None && total_ >= 0 && bodyOffset_ + received_ != total_) {
                abortFailure_ = HttpFailure::Network;
                abortError_ =
                    QStringLiteral("the answer ended after %1 of %2 bytes").arg(bodyOffset_ + received_).arg(total_);
            }
        }
    }
    Complete();
}

void THttpCall::OnReplyGone()
{
    // Complete disconnects the reply before scheduling its deletion, so a normal end does not come
    // through here.
    if (!finished_) {
        if (abortFailure_ == HttpFailure::None) {
            abortFailure_ = HttpFailure::Dropped;
            abortError_ = QStringLiteral("the request was dropped");
        }
        Complete();
    }
}

void THttpCall::Complete()
{
    if (finished_) {
        return;
    }
    // Set before the announcement, so that handlers which still run afterwards do nothing.
    finished_ = true;
    idle_.stop();
    cancelPoll_.stop();
    result_.failure = abortFailure_;
    result_.error = abortError_;
    result_.ok = abortFailure_ == HttpFailure::None;
    result_.bodyOffset = bodyOffset_;
    if (!result_.ok) {
        // A failed call hands out no partial body. What a sink has already been given stays with
        // the sink.
        result_.body.clear();
    }
    if (reply_) {
        reply_->disconnect(this);
        reply_->deleteLater();
        reply_ = nullptr;
    }
    Announce();
}

HttpResult HttpFetch(QNetworkAccessManager& manager, const HttpRequest& request, IHttpBodySink* sink)
{
    THttpCall call(manager, request);
    // With a null sink the body is gathered in the returned result.
    call.SetBodySink(sink);
    call.RunAndWait();
    return call.Result();
}
