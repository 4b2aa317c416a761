/*
 * Carries out one HTTP request through Qt's network classes or through libcurl and ends in one
 * HttpResult. Both ways meet in BeginBody, which judges the headers, TakeBody, which counts and
 * stores bytes, and Complete, which fills the result and announces it. Qt's reply drives the slots
 * and follows redirects itself; with libcurl each hop is a new transfer, started from
 * TransferEnded. abortFailure_ keeps the first failure and finished_ the end, and handlers test
 * them again after steps that can abort or complete the call.
 */
#include "net/HttpCall.h"

#include "net/CurlSession.h"
#include "net/CurlTransfer.h"
#include "net/HttpAnswer.h"
#include "net/WebAddress.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtNetwork/qtnetworkglobal.h>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#include <QSslSocket>
#endif

namespace {

// The caller's cancelled function is polled, so a cancel takes effect after about this long at
// most while the thread's event loop runs.
constexpr int kCancelPollMs = 100;
// A bounded read buffer lets the network thread hand over large chunks at a steady pace; unbounded,
// large answers arrive in many tiny pieces.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

// A header of the answer itself. Following a redirect, Qt appends each response's headers to the ones
// before ("Content-Length: 145, 318") and keeps the first parsed Content-Length: the last value is the
// final answer's.
QByteArray AnswerHeader(const QNetworkReply& reply, const char* name)
{
    // Without a comma lastIndexOf gives -1 and mid(0) keeps the whole value: "145, 318" becomes
    // "318", and "145" stays "145".
    const QByteArray value = reply.rawHeader(name);
    return value.mid(value.lastIndexOf(',') + 1).trimmed();
}

// How often progress is told at most while a body arrives in small pieces: each report may cross to
// the window's thread.
constexpr qint64 kProgressStepBytes = 256 * 1024;
// Also the pace at which Settled hands gathered bytes to the sink.
constexpr qint64 kProgressStepMs = 100;

} // namespace

QString RedirectRefusal(const QUrl& from, const QUrl& to)
{
    if (!IsWebAddress(to)) {
        return QStringLiteral("a redirect to an address that is not http or https is refused: ") + AddressForLog(to);
    }
    // Only the step down is refused; http to https and hops within one scheme pass. The test above
    // has already ruled out every other scheme.
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        to.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("a redirect from https to http is refused: ") + AddressForLog(to);
    }
    return {};
}

THttpCall::THttpCall(QNetworkAccessManager& manager, HttpRequest request, QObject* parent)
    : TNetTask(parent), manager_(manager), request_(std::move(request))
{
    // Started again at each sign of life, so it limits the silence between bytes and not the
    // length of the whole transfer.
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] {
        Abort(HttpFailure::TimedOut, QStringLiteral("no data for %1 ms").arg(request_.transferTimeout.count()));
    });
    cancelPoll_.setInterval(kCancelPollMs);
    connect(&cancelPoll_, &QTimer::timeout, this, [this] {
        if (request_.cancelled && request_.cancelled()) {
            Cancel();
        }
    });
}

THttpCall::~THttpCall()
{
    // Ended before the other members go, because the transfer holds a reference to this object as
    // its listener.
    curl_.reset();
    if (reply_) {
        // abort() emits finished at once. Without the disconnect, OnFinished would run in an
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
    // The address of the present hop: the next redirect is judged from it, and with libcurl a
    // relative Location is resolved against it.
    current_ = url;
    if (!IsWebAddress(url)) {
        Abort(HttpFailure::Address, QStringLiteral("not an http or https address: ") + request_.url);
        return;
    }
    if (request_.engine == HttpEngine::Curl) {
        // Kept apart from request_.method, since a redirect may turn a POST into a GET.
        curlMethod_ = request_.method;
        StartCurl();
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
    if (request_.rangeStart >= 0) {
        // Qt would otherwise ask for gzip and unpack it: offsets would no longer be those of the resource.
        networkRequest.setRawHeader("Accept-Encoding", "identity");
    }
    // A rangeStart of 0 asks for the whole resource, unpacked by nobody, and needs no Range. A
    // negative one leaves both headers out.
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
    // Once this buffer is full the reply stops reading from the network, so OnReadyRead has to
    // empty it even when the body is dropped.
    reply_->setReadBufferSize(kReadBufferBytes);
    QNetworkReply* reply = reply_.data();
    connect(reply, &QNetworkReply::metaDataChanged, this, &THttpCall::OnMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &THttpCall::OnReadyRead);
    connect(reply, &QNetworkReply::redirected, this, &THttpCall::OnRedirected);
    connect(reply, &QNetworkReply::finished, this, &THttpCall::OnFinished);
    // A long upload counts as activity too, or a large POST would time out before its answer
    // begins.
    connect(reply, &QNetworkReply::uploadProgress, &idle_, qOverload<>(&QTimer::start));
    connect(reply, &QNetworkReply::downloadProgress, &idle_, qOverload<>(&QTimer::start));
    // A manager that is deleted takes its replies with it. This signal is then what ends the call.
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
    // The first failure stands. Later ones, such as a time-out after a cancel, change nothing, and
    // before Start there is nothing to abort.
    if (!Started() || finished_ || abortFailure_ != HttpFailure::None) {
        return;
    }
    if (failure == HttpFailure::Cancelled || failure == HttpFailure::TimedOut) {
        // The bytes that came before stay with the sink, as the other engine's would.
        FlushGathered();
        // The write may fail in the sink and come back into this function. The call has then ended
        // with that failure, which is kept.
        if (finished_ || abortFailure_ != HttpFailure::None) {
            return;
        }
    }
    // Set before anything is stopped: abort() below runs OnFinished within this call, and it must
    // find the reason already there.
    abortFailure_ = failure;
    abortError_ = error;
    StopCurl();
    if (reply_ && !reply_->isFinished()) {
        reply_->abort(); // finishes the reply at once: OnFinished
    }
    // No reply has completed the call: it runs on libcurl, or it failed before a request was made.
    if (!finished_) {
        Complete();
    }
}

void THttpCall::OnMetaData()
{
    if (finished_ || !reply_ || abortFailure_ != HttpFailure::None) {
        return;
    }
    idle_.start();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // This runs for metaDataChanged, and OnReadyRead and OnFinished call it as well, but a body
    // may begin only once. Beginning again would empty the sink.
    if (!IsSuccessStatus(status) || bodyBegun_) {
        return; // a redirect on its way or an error status: the body is not kept
    }

    BeginBody(status, AnswerHeader(*reply_, "Content-Length"), AnswerHeader(*reply_, "Content-Encoding"),
              AnswerHeader(*reply_, "Content-Range"));
}

void THttpCall::BeginBody(int status, const QByteArray& contentLength, const QByteArray& contentEncoding,
                          const QByteArray& contentRange)
{
    const AnswerBody body = JudgeAnswerBody(request_, status, contentLength, contentEncoding, contentRange);
    if (body.failure != HttpFailure::None) {
        Abort(body.failure, body.error);
        return;
    }
    bodyOffset_ = body.offset;
    total_ = body.total;
    bodyBegun_ = true;
    // Bytes dropped from the page of a redirect were counted here as well and do not belong to
    // this body.
    received_ = 0;
    if (sink_ != nullptr) {
        const QString error = sink_->Begin(bodyOffset_);
        if (!error.isEmpty()) {
            Abort(HttpFailure::Sink, error);
            return;
        }
    } else {
        result_.body.clear();
        if (body.length > 0) {
            // At most maxBytes, because JudgeAnswerBody has refused anything longer.
            result_.body.reserve(static_cast<qsizetype>(body.length));
        }
    }
    // Told before the first byte, so that a resume shows at once where it goes on from.
    ReportProgress();
}

// Both engines count their bytes here. When it returns false the call has been aborted, and the
// caller must leave without taking more.
bool THttpCall::TakeBody(const char* data, qint64 size)
{
    if (!bodyBegun_) {
        // The body of an error status or of a redirect: dropped, but not without end.
        received_ += size;
        if (received_ > request_.maxBytes) {
            Abort(HttpFailure::TooLarge, LargerThan(request_.maxBytes));
            return false;
        }
        return true;
    }
    // With maxBytes 1000, an offset of 600 and 300 bytes received, 100 are left: a piece of 101 is
    // refused before any of it is stored. Subtracting from the limit keeps the sum from
    // overflowing.
    if (size > request_.maxBytes - bodyOffset_ - received_) {
        Abort(HttpFailure::TooLarge, LargerThan(request_.maxBytes));
        return false;
    }
    if (sink_ != nullptr) {
        const QString error = sink_->Write(data, size);
        if (!error.isEmpty()) {
            Abort(HttpFailure::Sink, error);
            return false;
        }
    } else {
        result_.body.append(data, static_cast<qsizetype>(size));
    }
    received_ += size;
    return true;
}

// Both sides count from the start of the resource: an offset of 600 and 300 received bytes make
// 900, short of a total of 1000. With an unknown total, as for a packed body, nothing can be
// compared and the end is accepted.
void THttpCall::CheckBodyComplete()
{
    // Qt takes a connection closed early for the end of the body.
    if (abortFailure_ == HttpFailure::None && total_ >= 0 && bodyOffset_ + received_ != total_) {
        abortFailure_ = HttpFailure::Network;
        abortError_ = QStringLiteral("the answer ended after %1 of %2 bytes").arg(bodyOffset_ + received_).arg(total_);
    }
}

void THttpCall::OnReadyRead()
{
    if (finished_ || !reply_ || abortFailure_ != HttpFailure::None) {
        return;
    }
    idle_.start();
    if (!bodyBegun_) {
        // The headers have to be judged before the first byte is taken, since the sink must hear
        // Begin before Write.
        OnMetaData();
        if (abortFailure_ != HttpFailure::None) {
            return;
        }
    }
    QNetworkReply& reply = *reply_;
    if (!bodyBegun_) {
        // Dropped unread.
        const qint64 skipped = reply.skip(reply.bytesAvailable());
        if (skipped > 0) {
            // No data is needed: while no body has begun, TakeBody only counts the bytes against
            // the cap.
            TakeBody(nullptr, skipped);
        }
        return;
    }
    if (buffer_.isEmpty()) {
        buffer_.resize(kReadBufferBytes);
    }
    while (reply.bytesAvailable() > 0) {
        // Looks at all that is waiting, not just the next piece, so that an oversized answer fails
        // before more of it is written.
        if (reply.bytesAvailable() > request_.maxBytes - bodyOffset_ - received_) {
            Abort(HttpFailure::TooLarge, LargerThan(request_.maxBytes));
            return;
        }
        const qint64 count = reply.read(buffer_.data(), buffer_.size());
        if (count <= 0) {
            break;
        }
        if (!TakeBody(buffer_.constData(), count)) {
            return;
        }
    }
    ReportProgress();
}

void THttpCall::ReportProgress()
{
    if (request_.progress && abortFailure_ == HttpFailure::None) {
        // Noted before the callback runs, since the libcurl path measures its next report from
        // here.
        reported_ = bodyOffset_ + received_;
        sinceReport_.start();
        request_.progress(reported_, total_);
    }
}

void THttpCall::OnRedirected(const QUrl& target)
{
    if (finished_ || !reply_ || abortFailure_ != HttpFailure::None) {
        return;
    }
    idle_.start();
    ++redirects_;
    if (redirects_ > request_.maxRedirects) {
        Abort(HttpFailure::Redirect, QStringLiteral("more than %1 redirects").arg(request_.maxRedirects));
        return;
    }
    const QString refusal = RedirectRefusal(current_, target);
    if (!refusal.isEmpty()) {
        Abort(HttpFailure::Redirect, refusal);
        return;
    }
    // Each hop is judged against the one before it, not against the first address.
    current_ = target;
}

void THttpCall::OnFinished()
{
    if (finished_ || !reply_) {
        return;
    }
    QNetworkReply& reply = *reply_;
    if (abortFailure_ == HttpFailure::None) {
        OnReadyRead(); // whatever came with the end
    }
    // Filled in after an abort too, so that a failed result still tells the status if one came.
    result_.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result_.reasonPhrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    result_.contentType = AnswerHeader(reply, "Content-Type");
    result_.finalUrl = reply.url();
    if (result_.status == 416) {
        result_.unsatisfiedRangeSize = UnsatisfiedRangeSize(AnswerHeader(reply, "Content-Range"));
    }
    if (abortFailure_ == HttpFailure::None) {
        const QNetworkReply::NetworkError error = reply.error();
        // Qt's redirect errors are looked at before the status: they can come with a 3xx, which
        // would otherwise be reported as a plain status failure.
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
        } else if (result_.status != 0 && !IsSuccessStatus(result_.status)) {
            // Tested before the general error, because Qt reports a 404 as an error of its own and
            // the caller is to see the status. A redirect status without an error, for instance
            // one with no Location, counts as Status.
            abortFailure_ = IsRedirectStatus(result_.status) && error != QNetworkReply::NoError ? HttpFailure::Redirect
                                                                                                : HttpFailure::Status;
            abortError_ = StatusFailureText(result_.status, result_.reasonPhrase);
        } else if (error != QNetworkReply::NoError) {
            abortFailure_ = HttpFailure::Network;
            abortError_ = reply.errorString();
        } else {
            if (!bodyBegun_) {
                // A success without any body at all: the sink still hears of it.
                OnMetaData();
            }
            CheckBodyComplete();
        }
    }
    Complete();
}

void THttpCall::OnReplyGone()
{
    if (!finished_) {
        // An abort that came first keeps its own reason.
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
    // Set before the cleanup and the announcement, so that whatever comes back into this object
    // finds the call over and the result is announced once.
    finished_ = true;
    idle_.stop();
    cancelPoll_.stop();
    if (request_.engine == HttpEngine::Curl) {
        StopCurl();
        result_.status = curlAnswer_.status;
        result_.reasonPhrase = curlAnswer_.reasonPhrase;
        result_.contentType = curlAnswer_.Header("Content-Type");
        result_.finalUrl = current_;
        if (result_.status == 416) {
            result_.unsatisfiedRangeSize = UnsatisfiedRangeSize(curlAnswer_.Header("Content-Range"));
        }
    }
    result_.failure = abortFailure_;
    result_.error = abortError_;
    result_.ok = abortFailure_ == HttpFailure::None;
    result_.bodyOffset = bodyOffset_;
    if (!result_.ok) {
        // A failed call hands out no part of a body. What a sink has received stays with the sink.
        result_.body.clear();
    }
    if (reply_) {
        reply_->disconnect(this);
        // Complete may be running inside one of the reply's own signals, so the reply is deleted
        // later, from the event loop.
        reply_->deleteLater();
        reply_ = nullptr;
    }
    Announce();
}

// Runs once per hop. The headers, the answer and the byte count are made anew, while current_,
// curlMethod_ and redirects_ carry over, and the Range goes out again to each address.
void THttpCall::StartCurl()
{
    TCurlTransfer::Request transfer;
    transfer.url = current_.toEncoded();
    transfer.userAgent = request_.userAgent;
    transfer.allowHttp2 = request_.allowHttp2;
    if (request_.noCache) {
        transfer.headers << "Cache-Control: no-cache"
                         << "Pragma: no-cache";
    }
    if (request_.rangeStart >= 0) {
        transfer.headers << "Accept-Encoding: identity";
    }
    if (request_.rangeStart > 0) {
        transfer.headers << "Range: bytes=" + QByteArray::number(request_.rangeStart) + '-';
    }
    if (curlMethod_ == HttpMethod::Post) {
        transfer.post = true;
        transfer.postBody = request_.body;
        if (!request_.contentType.isEmpty()) {
            transfer.headers << "Content-Type: " + request_.contentType;
        }
    }
    curlAnswer_ = {};
    sinceReport_.start();
    sinceFlush_.start();
    bodyBegun_ = false;
    received_ = 0;
    curl_ = std::make_unique<TCurlTransfer>(TCurlSession::Of(manager_), static_cast<ICurlTransferListener&>(*this));
    const QString error = curl_->Start(transfer);
    if (!error.isEmpty()) {
        Abort(HttpFailure::Network, error);
        return;
    }
    idle_.start(static_cast<int>(request_.transferTimeout.count()));
    if (request_.cancelled) {
        cancelPoll_.start();
    }
}

void THttpCall::StopCurl()
{
    if (!curl_) {
        return;
    }
    // Silenced first in either case. Inside one of libcurl's callbacks the transfer may not be
    // deleted, so it stays in curl_ until a later reset or the destructor.
    curl_->Stop();
    if (!curl_->InsideCurl()) {
        curl_.reset();
    }
}

void THttpCall::BytesMoved()
{
    // Told for every 16 KiB piece: the time-out starts again once per socket event, in Settled.
    bytesMoved_ = true;
}

bool THttpCall::AnswerArrived(const CurlAnswer& answer)
{
    curlAnswer_ = answer;
    if (!IsSuccessStatus(answer.status)) {
        return true; // a redirect or an error status: its body is not kept
    }
    BeginBody(answer.status, answer.Header("Content-Length"), answer.Header("Content-Encoding"),
              answer.Header("Content-Range"));
    // BeginBody returns nothing: a refusal by the judge or by the sink shows in abortFailure_.
    return abortFailure_ == HttpFailure::None;
}

bool THttpCall::BodyArrived(const char* data, qint64 size)
{
    if (!bodyBegun_) {
        // The page of a redirect or an error status: counted against the cap, not told as progress.
        return TakeBody(data, size);
    }
    // A body kept in memory is appended directly; gathering it first would only copy it twice.
    if (sink_ == nullptr) {
        if (!TakeBody(data, size)) {
            return false;
        }
        // Whichever comes first: on a fast link the bytes bring the next report, on a slow one the
        // time.
        if (bodyOffset_ + received_ - reported_ >= kProgressStepBytes || sinceReport_.hasExpired(kProgressStepMs)) {
            ReportProgress();
        }
        return true;
    }
    // The cap holds for every byte as it arrives, gathered or not.
    const auto gathered = static_cast<qint64>(gathered_.size());
    // Gathered bytes are not in received_ yet, so they are taken off too: with maxBytes 1000, 700
    // received and 200 gathered, a piece of 101 is refused.
    if (size > request_.maxBytes - bodyOffset_ - received_ - gathered) {
        Abort(HttpFailure::TooLarge, LargerThan(request_.maxBytes));
        return false;
    }
    if (gathered_.capacity() == 0) {
        gathered_.reserve(kReadBufferBytes);
    }
    // Copied, because libcurl's buffer is valid only during the callback.
    gathered_.insert(gathered_.end(), data, data + size);
    // Below 1 MiB the piece just waits. From there on the answer is that of the write, so a
    // failing sink stops the transfer.
    return static_cast<qint64>(gathered_.size()) < kReadBufferBytes || FlushGathered();
}

bool THttpCall::FlushGathered()
{
    if (gathered_.empty()) {
        return true;
    }
    const bool taken = TakeBody(gathered_.data(), static_cast<qint64>(gathered_.size()));
    // Emptied even when the bytes were refused, so that no later flush offers them again. clear()
    // keeps the capacity for the next round.
    gathered_.clear();
    sinceFlush_.start();
    if (taken &&
        (bodyOffset_ + received_ - reported_ >= kProgressStepBytes || sinceReport_.hasExpired(kProgressStepMs))) {
        ReportProgress();
    }
    return taken;
}

void THttpCall::Settled()
{
    // However many pieces an event brought, the timer is restarted once.
    if (bytesMoved_) {
        bytesMoved_ = false;
        idle_.start();
    }
    // On a slow link each event brings a packet or two: written every so often, not one write per packet.
    if (sinceFlush_.hasExpired(kProgressStepMs)) {
        FlushGathered();
    }
}

void THttpCall::TransferEnded(const QString& error, bool dropped)
{
    if (finished_) {
        return;
    }
    // What came before the end belongs in the sink, whatever the end was: a resume goes on from there.
    FlushGathered();
    // The flush can fail in the sink, and Abort has then completed the call already.
    if (finished_) {
        return;
    }
    const int status = curlAnswer_.status;
    // A dropped or broken transfer is dealt with before the status: an answer that was cut short
    // is not followed as a redirect.
    if (dropped) {
        abortFailure_ = HttpFailure::Dropped;
        abortError_ = error;
    } else if (!error.isEmpty()) {
        abortFailure_ = HttpFailure::Network;
        abortError_ = error;
    } else if (IsRedirectStatus(status) && !curlAnswer_.Header("Location").isEmpty()) {
        // Location may be relative: "c.zip" received from the path "/a/b" leads to "/a/c.zip".
        const QUrl target =
            current_.resolved(QUrl(QString::fromUtf8(curlAnswer_.Header("Location")), QUrl::TolerantMode));
        // Counted before the comparison: with maxRedirects 5 the fifth hop is followed and the
        // sixth refused.
        if (++redirects_ > request_.maxRedirects) {
            abortFailure_ = HttpFailure::Redirect;
            abortError_ = QStringLiteral("more than %1 redirects").arg(request_.maxRedirects);
        } else if (const QString refusal = RedirectRefusal(current_, target); !refusal.isEmpty()) {
            abortFailure_ = HttpFailure::Redirect;
            abortError_ = refusal;
        } else {
            // As browsers do: a POST answered with 301, 302 or 303 goes on as a GET.
            if (status != 307 && status != 308) {
                curlMethod_ = HttpMethod::Get;
            }
            current_ = target;
            curl_.reset();
            StartCurl();
            // Leaves without Complete: the call goes on with the next hop, and its end comes
            // through this function again.
            return;
        }
    } else if (!IsSuccessStatus(status)) {
        abortFailure_ = HttpFailure::Status;
        abortError_ = StatusFailureText(status, curlAnswer_.reasonPhrase);
    } else {
        if (!bodyBegun_) {
            // An empty success must reach the sink as well. Without headers the size stays
            // unknown, and a 206 is refused for want of a range.
            BeginBody(status, {}, {}, {});
        }
        CheckBodyComplete();
        // The last bytes may have come too soon after a report to be told, so the final count is
        // told here.
        if (abortFailure_ == HttpFailure::None && reported_ != bodyOffset_ + received_) {
            ReportProgress();
        }
    }
    Complete();
}

HttpResult HttpFetch(QNetworkAccessManager& manager, const HttpRequest& request, IHttpBodySink* sink)
{
    // The call lives only until this function returns, so the sink has to last no longer than
    // that. With a null sink the body is in the returned result.
    THttpCall call(manager, request);
    call.SetBodySink(sink);
    call.RunAndWait();
    return call.Result();
}
