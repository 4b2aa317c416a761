#pragma once

#include "net/CurlListener.h"
#include "net/NetTask.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class TCurlTransfer;

// HTTP for the whole launcher: every request goes through here, with the same limits.

enum class HttpMethod
{
    Get,
    Post,
};

// What carries the bytes. Every limit, check and failure text below is the same for both.
enum class HttpEngine
{
    // QNetworkAccessManager: its own network thread hands the answer over in chunks.
    Qt,
    // libcurl on the manager's thread, driven by its event loop: no second thread to hand bytes to,
    // which keeps a large download at the pace of the link even when the cores are busy.
    Curl,
};

// One request with its limits. A value: copy it, change it, send it as often as needed.
struct HttpRequest
{
    // An http or https address (IsWebAddress), read tolerantly: operators write addresses with spaces and
    // Chinese file names, which go out percent-encoded.
    QString url;
    HttpMethod method = HttpMethod::Get;
    // For a POST: the body and its Content-Type.
    QByteArray body;
    QByteArray contentType;
    // Empty: Qt's own.
    QByteArray userAgent;
    // Asks every cache on the way for a fresh answer and keeps none.
    bool noCache = false;
    // Give up when not one byte moves, either way, for this long: connecting and the TLS handshake
    // included. A slow answer that keeps coming is not cut off.
    std::chrono::milliseconds transferTimeout{15000};
    // Give up when the answer's body grows beyond this; for a resumed download the whole resource counts,
    // the part already held included.
    qint64 maxBytes = 64LL * 1024 * 1024;
    // Redirects followed at most; one more fails the request. Every hop must be an http or https
    // address, and none may go from https to http.
    int maxRedirects = 5;
    // From 0 on, the request is a resumable download: it asks for "Accept-Encoding: identity" (so that
    // offsets count the bytes of the resource itself) and, from 1 on, for "Range: bytes=<rangeStart>-".
    // A 206 answer must start there and continues the resource; a 200 answer means that the server ignored
    // the range and sends the resource again from byte 0 (HttpResult::bodyOffset tells which).
    qint64 rangeStart = -1;
    // Off for large downloads: Qt's HTTP/2 flow control holds a single large transfer back.
    bool allowHttp2 = true;
    HttpEngine engine = HttpEngine::Qt;
    // Told as the answer arrives, on the request's thread: bytes of the resource so far and its size
    // (-1 while unknown), both counted from byte 0 of the resource; a resumed download starts at
    // rangeStart.
    std::function<void(qint64 received, qint64 total)> progress;
    // Asked a few times a second while the request runs; true cancels it. For worker threads, e.g.
    // QThread::isInterruptionRequested.
    std::function<bool()> cancelled;
};

// Why a request failed.
enum class HttpFailure
{
    None,
    Address,   // not an http or https address
    Redirect,  // too many redirects, or one to a refused address
    TimedOut,  // no byte for the transfer time-out
    TooLarge,  // the body beyond maxBytes
    Cancelled, // Cancel() or the cancelled function
    Status,    // the server answered with a status other than 2xx
    Network,   // connection, TLS or protocol trouble; an answer cut short
    Range,     // a partial answer that does not start where it was asked to
    Sink,      // the body sink refused the bytes (a file that cannot be written or committed)
    Check,     // the whole body came but failed a check of the caller (a download's size or MD5)
    Dropped,   // the network access manager went away meanwhile
};

struct HttpResult
{
    // A complete 2xx answer within every limit.
    bool ok = false;
    HttpFailure failure = HttpFailure::None;
    // Why it failed, for the log; empty when ok.
    QString error;
    // The status of the (last) answer, 0 when none came, and its reason phrase.
    int status = 0;
    QByteArray reasonPhrase;
    QByteArray contentType;
    // The body of a successful answer (unless a sink took it).
    QByteArray body;
    // Where the body starts in the resource: rangeStart for a 206 answer, else 0.
    qint64 bodyOffset = 0;
    // The address that answered, after redirects.
    QUrl finalUrl;
    // For a 416 answer to a range: the size of the resource that its Content-Range ("bytes */<size>")
    // names, -1 when none.
    qint64 unsatisfiedRangeSize = -1;
};

// Where the body of a 2xx answer goes instead of HttpResult::body (a file, for downloads). Both calls
// return an empty text when all is well, else why not, which fails the request (HttpFailure::Sink).
class IHttpBodySink
{
public:
    virtual ~IHttpBodySink() = default;
    // The body begins at this offset of the resource: 0, or the range start of a 206 answer. Whatever the
    // sink holds from this offset on is stale.
    virtual QString Begin(qint64 offset) = 0;
    virtual QString Write(const char* data, qint64 size) = 0;
};

// One request on its way, asynchronously: Start() sends it, Finished() tells that Result() is there.
// The call lives on the thread of its manager; TLS is always verified.
class THttpCall : public TNetTask, private ICurlTransferListener
{
    Q_OBJECT

public:
    THttpCall(QNetworkAccessManager& manager, HttpRequest request, QObject* parent = nullptr);
    // A request still running is aborted, without Finished.
    ~THttpCall() override;

    // Before Start: the body of a successful answer goes there instead of the result. Not owned.
    void SetBodySink(IHttpBodySink* sink) { sink_ = sink; }

    // Sends the request; an address that is refused at once finishes too (from the event loop).
    void Start() override;
    // Finished follows with HttpFailure::Cancelled.
    void Cancel() override;

    const HttpRequest& Request() const { return request_; }
    const HttpResult& Result() const { return result_; }

private:
    void StartCurl();
    void BytesMoved() override;
    bool AnswerArrived(const CurlAnswer& answer) override;
    bool BodyArrived(const char* data, qint64 size) override;
    void Settled() override;
    void TransferEnded(const QString& error, bool dropped) override;
    // Takes the transfer out of its session, or, inside libcurl, only stops it.
    void StopCurl();
    // Hands the body bytes gathered from libcurl's small pieces on to the sink.
    bool FlushGathered();

    // A 2xx answer's headers are in: where its body lies, checked against the request's limits.
    void BeginBody(int status, const QByteArray& contentLength, const QByteArray& contentEncoding,
                   const QByteArray& contentRange);
    // Bytes of the answer: a 2xx body goes to the sink or the result, any other body is counted and
    // dropped. False when the request ended over them.
    bool TakeBody(const char* data, qint64 size);
    // A 2xx answer ended: it must have brought every byte it announced.
    void CheckBodyComplete();

    void OnMetaData();
    void OnReadyRead();
    void OnRedirected(const QUrl& target);
    void OnFinished();
    void OnReplyGone();
    // Ends the request with this failure (the first one counts).
    void Abort(HttpFailure failure, const QString& error);
    // Records the result and announces it.
    void Complete();
    void ReportProgress();

    QNetworkAccessManager& manager_;
    HttpRequest request_;
    IHttpBodySink* sink_ = nullptr;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<TCurlTransfer> curl_;
    // The last answer libcurl brought, and the method its next hop uses.
    CurlAnswer curlAnswer_;
    HttpMethod curlMethod_ = HttpMethod::Get;
    // libcurl hands a body over 16 KiB at a time: gathered here, a file gets large writes.
    std::vector<char> gathered_;
    QElapsedTimer sinceReport_;
    QElapsedTimer sinceFlush_;
    bool bytesMoved_ = false;
    HttpResult result_;
    QTimer idle_;
    QTimer cancelPoll_;
    QUrl current_;
    QByteArray buffer_;
    HttpFailure abortFailure_ = HttpFailure::None;
    QString abortError_;
    int redirects_ = 0;
    bool finished_ = false;
    // The 2xx body has begun (bytes go to the sink or the result from then on).
    bool bodyBegun_ = false;
    qint64 bodyOffset_ = 0;
    qint64 received_ = 0;
    qint64 total_ = -1;
    qint64 reported_ = -1;
};

// Sends the request and waits for the whole answer in a local event loop on the calling thread. Events
// keep being processed meanwhile (a caller on the window's thread must guard against re-entry). Works
// on any thread with a manager of its own, a worker thread's included.
HttpResult HttpFetch(QNetworkAccessManager& manager, const HttpRequest& request, IHttpBodySink* sink = nullptr);

// Why a redirect from one address to the next is refused: not an http or https address, or from https
// to http. Empty when it may be followed.
QString RedirectRefusal(const QUrl& from, const QUrl& to);
