/*
 * Runs the HTTP client against servers on this machine and checks how each request ends. The nginx
 * of the fixture serves files, redirects and slow transfers, while scripted peers play what it
 * does not, such as silence, trickling bytes or a chunked body. HttpFetch blocks until the result
 * is there; THttpCall is started, reports through Finished from the event loop and is then asked
 * for its Result. Both give an HttpResult whose ok, failure and error tell the outcome, and the
 * servers' logs and request lists show what really went over the wire.
 */
#include "net/HttpCall.h"

#include "common/EventWait.h"
#include "common/NginxServer.h"
#include "net/FileDownload.h"
#include "net/NetTask.h"
#include "net/RandomBytes.h"
#include "net/TestCertificate.h"
#include "peers/ScriptedHttpPeer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The body of a chunked answer, without a length: ten chunks of a thousand bytes.
void AnswerChunked(const peer::THttpRequest&, QTcpSocket& socket)
{
    // With no Content-Length the client cannot know the size beforehand: a cap can only be
    // enforced by counting the bytes as they come.
    socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
                 "Connection: close\r\n\r\n");
    for (int i = 0; i < 10; ++i) {
        // 3e8 is 1000 in hexadecimal. The ten chunks make a body of 10000 bytes; the size lines
        // and line breaks around them are framing and do not count towards a cap.
        socket.write("3e8\r\n" + QByteArray(1000, static_cast<char>('a' + i)) + "\r\n");
    }
    // The chunk of length zero ends the body. Without it, closing the connection would look like
    // an answer cut short.
    socket.write("0\r\n\r\n");
    socket.disconnectFromHost();
}

// Ten bytes announced, one every 100 ms: slow, but never silent for long.
void AnswerTrickling(const peer::THttpRequest&, QTcpSocket& socket)
{
    // Ten bytes at 100 ms each take about a second in all, longer than the 400 ms timeout this
    // answer is used with.
    socket.write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n");
    // The timer is a child of the socket and so dies with it, and no tick can write to a socket
    // that is gone.
    auto* timer = new QTimer(&socket);
    QObject::connect(timer, &QTimer::timeout, &socket, [&socket, timer, sent = 0]() mutable {
        socket.write("x");
        // The timer stops before the socket closes, so the body has exactly the announced ten
        // bytes.
        if (++sent == 10) {
            timer->stop();
            socket.disconnectFromHost();
        }
    });
    timer->start(100);
}

// GoogleTest makes a new fixture for each test, so every test starts with an empty access log and
// a manager without open connections.
class HttpCallTest : public ::testing::Test
{
protected:
    // A path is completed with the address of nginx_. Anything else, the empty string included,
    // goes through unchanged, so that the client itself has to judge bad addresses.
    HttpRequest Request(const QString& address) const
    {
        HttpRequest request;
        request.url = address.startsWith(u'/') ? nginx_.Url(address) : address;
        request.transferTimeout = 10s;
        return request;
    }

    HttpResult Fetch(const HttpRequest& request) { return HttpFetch(manager_, request); }

    NginxServer nginx_;
    // Declared after the server and therefore destroyed before it, which closes the client's
    // connections while nginx still runs.
    QNetworkAccessManager manager_;
};

TEST_F(HttpCallTest, AnswersBeyondTheSizeCapAreRefused)
{
    const QByteArray data = RandomByteArray(10000);
    nginx_.WriteFile("data.bin", data);
    TScriptedHttpPeer chunked(AnswerChunked);
    struct Case
    {
        const char* what;
        QString address;
        qint64 maxBytes;
        bool ok;
    };
    // The cap is inclusive: 10000 bytes pass a cap of 10000 and fail one of 9999. Both kinds of
    // answer are tried, as one announces its size and the other does not.
    const Case cases[] = {
        {"with a length, at the cap", nginx_.Url(QStringLiteral("/data.bin")), 10000, true},
        {"with a length, beyond the cap", nginx_.Url(QStringLiteral("/data.bin")), 9999, false},
        {"chunked, at the cap", chunked.Url(QStringLiteral("/")), 10000, true},
        {"chunked, beyond the cap", chunked.Url(QStringLiteral("/")), 9999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpRequest request = Request(c.address);
        request.maxBytes = c.maxBytes;
        const HttpResult result = Fetch(request);
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        if (c.ok) {
            EXPECT_EQ(result.body.size(), 10000);
        } else {
            EXPECT_EQ(result.failure, HttpFailure::TooLarge);
            EXPECT_EQ(result.error, QStringLiteral("the answer is larger than 9999 bytes"));
            // What had arrived before the refusal is not handed over, so a caller cannot take a
            // part for the whole.
            EXPECT_TRUE(result.body.isEmpty());
        }
    }
    // With no cap set in the request, the same file arrives complete. This also compares the
    // bytes, where the cases above look only at the size.
    EXPECT_EQ(Fetch(Request(nginx_.Url(QStringLiteral("/data.bin")))).body, data);
}

TEST_F(HttpCallTest, FiveRedirectsAreFollowedNotSix)
{
    nginx_.WriteFile("target.txt", "arrived");
    struct Case
    {
        int hops;
        int maxRedirects;
        bool ok;
    };
    // Each case is the number of redirects, the most allowed and whether the fetch succeeds. As
    // many as allowed still pass, one more fails, and with 0 allowed even the first is refused.
    const Case cases[] = {{0, 5, true},  {1, 5, true},  {5, 5, true}, {6, 5, false},
                          {7, 5, false}, {2, 1, false}, {1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hops << " hops, at most " << c.maxRedirects);
        // The number in the path asks the server for that many redirects before target.txt.
        const QString path =
            c.hops == 0 ? QStringLiteral("/target.txt") : QStringLiteral("/hops/%1/target.txt").arg(c.hops);
        HttpRequest request = Request(path);
        request.maxRedirects = c.maxRedirects;
        const HttpResult result = Fetch(request);
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        if (c.ok) {
            EXPECT_EQ(result.body, QByteArray("arrived"));
            // finalUrl is the address that gave the answer in the end, not the one that was asked
            // for.
            EXPECT_EQ(result.finalUrl, QUrl(nginx_.Url(QStringLiteral("/target.txt"))));
        } else {
            EXPECT_EQ(result.failure, HttpFailure::Redirect);
            EXPECT_TRUE(result.error.contains(QStringLiteral("redirects"))) << result.error.toStdString();
        }
    }
}

TEST_F(HttpCallTest, OnlyHttpAndHttpsAddressesAreFetchedOrFollowed)
{
    nginx_.WriteFile("list.json", "{}");
    struct Case
    {
        QString address;
        HttpFailure failure;
    };
    const Case cases[] = {
        {QStringLiteral("file:///etc/passwd"), HttpFailure::Address},
        {QStringLiteral("ftp://127.0.0.1/list.json"), HttpFailure::Address},
        {QStringLiteral("javascript:alert(1)"), HttpFailure::Address},
        {QStringLiteral("http://"), HttpFailure::Address},
        {QString(), HttpFailure::Address},
        {nginx_.Url(QStringLiteral("/redirect-to-file")), HttpFailure::Redirect},
        {nginx_.Url(QStringLiteral("/redirect-to-ftp")), HttpFailure::Redirect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const HttpResult result = Fetch(Request(c.address));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, c.failure) << result.error.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
    }
    // The redirecting address was asked for and answered with 302, yet list.json was never
    // requested: the client stopped at the redirect itself.
    const std::string access = nginx_.AccessLog();
    EXPECT_EQ(access.find("list.json"), std::string::npos) << access;
    EXPECT_NE(access.find("GET /redirect-to-file 302"), std::string::npos) << access;
}

TEST_F(HttpCallTest, APeerThatSaysNothingTimesOutOneThatTricklesDoesNot)
{
    // Without a handler the peer accepts connections and reads requests but never answers.
    TScriptedHttpPeer silent;
    TScriptedHttpPeer trickling(AnswerTrickling);
    struct Case
    {
        const char* what;
        QString address;
        bool ok;
    };
    const Case cases[] = {
        {"silent after the request", silent.Url(QStringLiteral("/")), false},
        // TLS handshake included: the peer never answers the client's hello.
        {"silent in the handshake", QStringLiteral("https://127.0.0.1:%1/").arg(QUrl(silent.Url({})).port()), false},
        {"a byte every 100 ms", trickling.Url(QStringLiteral("/")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpRequest request = Request(c.address);
        // The timeout limits the silence between bytes and not the whole transfer. The trickling
        // answer takes about 1 s but is never quiet for much more than 100 ms, so it passes.
        request.transferTimeout = 400ms;
        QElapsedTimer clock;
        clock.start();
        const HttpResult result = Fetch(request);
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        if (c.ok) {
            EXPECT_EQ(result.body, QByteArray(10, 'x'));
        } else {
            EXPECT_EQ(result.failure, HttpFailure::TimedOut);
            EXPECT_EQ(result.error, QStringLiteral("no data for 400 ms"));
            // A generous bound for slow machines, yet well below the fixture's 10 s, so it shows
            // that the 400 ms of this request were used.
            EXPECT_LT(clock.elapsed(), 5000);
        }
    }
    // Both silent cases did connect, so their timeouts came from waiting and not from a failed
    // connection.
    EXPECT_EQ(silent.Connections(), 2);
}

TEST_F(HttpCallTest, ARangeIsResumedOrStartedAgainFromZero)
{
    const QByteArray data = RandomByteArray(100000);
    nginx_.WriteFile("data.bin", data);
    struct Case
    {
        const char* path;
        qint64 rangeStart;
        int status;
        // Where the first byte of the body lies in the whole resource. A caller that adds to a
        // partial file must go by this and not by the start it asked for, since the server may
        // send everything again.
        qint64 bodyOffset;
        const char* logged;
    };
    // The logged text holds the Range and Accept-Encoding headers as the server saw them.
    // "identity" asks for the bytes unpacked: offsets into a compressed body would not match
    // offsets in the file.
    const Case cases[] = {
        {"/data.bin", 40000, 206, 40000, "range=\"bytes=40000-\" ae=\"identity\""},
        // The server ignores the range: the whole resource again.
        {"/norange/data.bin", 40000, 200, 0, "GET /norange/data.bin 200"},
        // Resumable from the start: no Range, but no packing either.
        {"/data.bin", 0, 200, 0, "range=\"-\" ae=\"identity\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::pair<qint64, qint64>> progress;
        HttpRequest request = Request(QString::fromLatin1(c.path));
        request.rangeStart = c.rangeStart;
        request.progress = [&progress](qint64 received, qint64 total) { progress.emplace_back(received, total); };
        const HttpResult result = Fetch(request);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.bodyOffset, c.bodyOffset);
        // For a start of 40000 this is the last 60000 bytes; for an offset of 0 it is the whole
        // file.
        EXPECT_EQ(result.body, data.mid(c.bodyOffset));
        ASSERT_FALSE(progress.empty());
        // Progress counts within the whole resource: a resumed transfer starts at 40000 of 100000
        // and not at zero, and ends at the full size.
        EXPECT_EQ(progress.front().first, c.bodyOffset);
        EXPECT_EQ(progress.back(), std::make_pair(qint64{100000}, qint64{100000}));
        EXPECT_NE(nginx_.AccessLog().find(c.logged), std::string::npos) << nginx_.AccessLog();
    }
}

TEST_F(HttpCallTest, ProgressClimbsToTheTotalIn64Bits)
{
    const QByteArray data = RandomByteArray(3 * 1024 * 1024 + 17);
    nginx_.WriteFile("big.bin", data);
    std::vector<std::pair<qint64, qint64>> progress;
    HttpRequest request = Request(QStringLiteral("/big.bin"));
    request.progress = [&progress](qint64 received, qint64 total) { progress.emplace_back(received, total); };
    const HttpResult result = Fetch(request);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, data);
    ASSERT_GE(progress.size(), 2u);
    // Starts at 1 because each report is compared with the one before it. A count may repeat but
    // never go back, and the total stays the same throughout.
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i].first, progress[i - 1].first);
        EXPECT_EQ(progress[i].second, data.size());
    }
    EXPECT_EQ(progress.back().first, data.size());
}

TEST_F(HttpCallTest, CancelEndsTheRequest)
{
    nginx_.WriteFile("big.bin", RandomByteArray(4 * 1024 * 1024));
    // Synchronously, through the cancelled function; asynchronously, through Cancel().
    for (const bool synchronous : {true, false}) {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        qint64 seen = 0;
        HttpRequest request = Request(QStringLiteral("/slow/big.bin"));
        // seen is the signal for both ways of cancelling: once it is above zero, the transfer is
        // under way and far from its end.
        request.progress = [&seen](qint64 received, qint64) { seen = received; };
        QElapsedTimer clock;
        clock.start();
        HttpResult result;
        if (synchronous) {
            // The fetch blocks its caller, so the only way to stop it from this thread is a
            // function that it asks while it runs.
            request.cancelled = [&seen] { return seen > 0; };
            result = Fetch(request);
        } else {
            THttpCall call(manager_, request);
            bool finished = false;
            QObject::connect(&call, &THttpCall::Finished, [&finished] { finished = true; });
            call.Start();
            ASSERT_TRUE(WaitFor([&seen] { return seen > 0; }, 10s));
            call.Cancel();
            // Cancel does not run the caller's handler from within itself. The result is read only
            // after the second wait, once Finished has come.
            EXPECT_FALSE(finished) << "Finished comes from the event loop";
            ASSERT_TRUE(WaitFor([&finished] { return finished; }, 10s));
            result = call.Result();
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, HttpFailure::Cancelled);
        EXPECT_EQ(result.error, QStringLiteral("cancelled"));
        // Bytes had arrived before the cancel, as seen shows, but they are dropped.
        EXPECT_TRUE(result.body.isEmpty());
        EXPECT_LT(seen, 4 * 1024 * 1024);
        EXPECT_LT(clock.elapsed(), 8000); // the whole file takes 16 s at this rate
    }
}

TEST_F(HttpCallTest, APostBodyArrivesAsSent)
{
    // The answer repeats the method, the path, two headers and the body, so it alone shows what
    // reached the server. Header names are looked up in lower case.
    TScriptedHttpPeer echo([](const peer::THttpRequest& request, QTcpSocket& socket) {
        socket.write(peer::HttpResponse(200, "application/json",
                                        request.method + ' ' + request.path + '\n' +
                                            request.headers.value("content-type") + '\n' +
                                            request.headers.value("user-agent") + '\n' + request.body));
        socket.disconnectFromHost();
    });
    QByteArray body = "a=1&b=%E4%BD%A0+x&c=";
    // The length is given because the bytes begin with a zero, at which a plain C string would
    // end. The body must therefore travel by its length and not as text.
    body += QByteArray("\0\r\n\xFF", 4);
    HttpRequest request = Request(echo.Url(QStringLiteral("/user/reg")));
    request.method = HttpMethod::Post;
    request.body = body;
    request.contentType = "application/x-www-form-urlencoded";
    request.userAgent = "TestAgent/1.0";
    const HttpResult result = Fetch(request);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.contentType, QByteArray("application/json"));
    EXPECT_EQ(result.body, "POST /user/reg\napplication/x-www-form-urlencoded\nTestAgent/1.0\n" + body);
    // Exactly one request: a POST sent twice could act twice at the server.
    ASSERT_EQ(echo.Requests().size(), 1u);
    EXPECT_EQ(echo.Requests()[0].body, body);
}

TEST_F(HttpCallTest, AnErrorStatusFailsWithItsStatusLine)
{
    struct Case
    {
        const char* path;
        int status;
        const char* error;
    };
    // The reason phrase is taken from the answer: nginx says "Service Temporarily Unavailable" for
    // 503, where the standard phrase is "Service Unavailable".
    const Case cases[] = {{"/status/404", 404, "HTTP status 404 Not Found"},
                          {"/status/503", 503, "HTTP status 503 Service Temporarily Unavailable"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResult result = Fetch(Request(QString::fromLatin1(c.path)));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, HttpFailure::Status);
        // The status is set although the fetch failed, so callers can tell a 404 from a 503. The
        // body stays empty, and an error page cannot pass for the resource.
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.error, QString::fromLatin1(c.error));
        EXPECT_TRUE(result.body.isEmpty());
    }
}

TEST_F(HttpCallTest, AWorkerThreadFetchesWithItsOwnManager)
{
    nginx_.WriteFile("list.json", "[1,2,3]");
    const HttpRequest request = Request(QStringLiteral("/list.json"));
    // As in the launcher: the window's thread is marked, which keeps blocking waits off it only.
    MarkWindowThread();
    // Serves only to run its deleter at the end of the test, even when an ASSERT returns early;
    // otherwise the mark would stay for later tests of the process. The pointer is never used, but
    // it must not be null, as unique_ptr skips the deleter then.
    const std::unique_ptr<void, void (*)(void*)> unmark(this, [](void*) { MarkWindowThread(false); });
    HttpResult result;
    std::unique_ptr<QThread> worker(QThread::create([&result, request] {
        // A QNetworkAccessManager may only be used in the thread it belongs to, so the worker
        // makes its own instead of using manager_.
        QNetworkAccessManager manager;
        result = HttpFetch(manager, request);
    }));
    worker->start();
    // The worker writes result by reference. It may be read only after this wait, which also makes
    // a lock unnecessary.
    ASSERT_TRUE(worker->wait(20000));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, QByteArray("[1,2,3]"));
}

// Once start-up has marked the window's thread, a blocking fetch or download there is a programming error
// (its local event loop would run the window's handlers in the middle of the caller), and loud at once,
// before any transfer. Without a server: the death test's child must leave nothing running behind it.
TEST(NetTaskWindowThread, BlockingTransfersAbortOnTheMarkedWindowThreadBeforeAnyTransfer)
{
    // In this style the child starts the test program anew instead of going on from a bare fork,
    // which is unreliable once a process has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QNetworkAccessManager manager;
    HttpRequest request;
    request.url = QStringLiteral("http://127.0.0.1:1/list.json");
    // The mark is set inside the statement, which runs in the child, so the parent stays unmarked
    // for the checks at the end.
    EXPECT_DEATH(
        {
            MarkWindowThread();
            HttpFetch(manager, request);
        },
        "TNetTask::RunAndWait on the window's thread");
    // A download goes through the same blocking wait and must end in the same way.
    DownloadRequest download;
    download.http = request;
    download.target = QStringLiteral("never-written.json");
    EXPECT_DEATH(
        {
            MarkWindowThread();
            DownloadFile(manager, download);
        },
        "TNetTask::RunAndWait on the window's thread");
    // The abort comes before the target file is created.
    EXPECT_FALSE(QFile::exists(download.target));
    // Unmarked, the same fetch runs and fails as a refused connection does.
    EXPECT_FALSE(OnWindowThread());
    EXPECT_EQ(HttpFetch(manager, request).failure, HttpFailure::Network);
}

TEST_F(HttpCallTest, AnAsynchronousCallEndsOnceFromTheEventLoopOrNotAtAll)
{
    // A refused address finishes later, not inside Start.
    THttpCall refused(manager_, Request(QStringLiteral("file:///etc/passwd")));
    // A count and not a flag, so that a second Finished would show.
    int finishedCount = 0;
    QObject::connect(&refused, &THttpCall::Finished, [&finishedCount] { ++finishedCount; });
    refused.Start();
    // Even an address that is refused at once leaves Start with the call still running. Callers
    // can rely on Finished never coming before Start has returned.
    EXPECT_EQ(finishedCount, 0);
    EXPECT_TRUE(refused.Running());
    ASSERT_TRUE(WaitFor([&finishedCount] { return finishedCount > 0; }, 5s));
    // A condition that never holds keeps the event loop turning for the full 50 ms, time in which
    // a second Finished would arrive.
    WaitFor([] { return false; }, 50ms);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(refused.Result().failure, HttpFailure::Address);

    // A call that goes while it runs says nothing more.
    TScriptedHttpPeer silent;
    bool finished = false;
    {
        THttpCall running(manager_, Request(silent.Url(QStringLiteral("/"))));
        QObject::connect(&running, &THttpCall::Finished, [&finished] { finished = true; });
        running.Start();
        // The request has reached the peer, so the end of this block destroys a call that is truly
        // in flight.
        ASSERT_TRUE(WaitFor([&silent] { return silent.Requests().size() == 1; }, 10s));
    }
    // finished lives outside the block because a late signal would still write to it here.
    WaitFor([] { return false; }, 50ms);
    EXPECT_FALSE(finished);

    // The manager goes first: the call ends as dropped.
    auto manager = std::make_unique<QNetworkAccessManager>();
    // The call uses the manager by reference and is declared after it, but here the manager is
    // destroyed first, on purpose.
    THttpCall orphan(*manager, Request(silent.Url(QStringLiteral("/"))));
    QObject::connect(&orphan, &THttpCall::Finished, [&finished] { finished = true; });
    orphan.Start();
    // The peer's list also holds the request of the destroyed call, so this one is the second.
    ASSERT_TRUE(WaitFor([&silent] { return silent.Requests().size() == 2; }, 10s));
    manager.reset();
    // finished is still false from the part before, so only the orphaned call can set it. A caller
    // is told even when the manager goes, instead of waiting for ever.
    ASSERT_TRUE(WaitFor([&finished] { return finished; }, 5s));
    EXPECT_EQ(orphan.Result().failure, HttpFailure::Dropped);
}

TEST_F(HttpCallTest, TlsIsAlwaysVerified)
{
    const TestCertificate certificate = TestCertificate::Make();
    const QSslConfiguration tls = certificate.ServerConfiguration();
    // The file exists, so a client that followed the downgrade would succeed and be seen in
    // nginx's log.
    nginx_.WriteFile("plain.txt", "plain");
    const QString plainTarget = nginx_.Url(QStringLiteral("/plain.txt"));
    // The handler keeps a reference to plainTarget, which is therefore declared before the peer.
    // The configuration passed at the end makes the peer speak TLS.
    TScriptedHttpPeer secure(
        [&plainTarget](const peer::THttpRequest& request, QTcpSocket& socket) {
            if (request.path == "/downgrade") {
                socket.write(peer::HttpResponse(302, {}, {}, "Location: " + plainTarget.toUtf8() + "\r\n"));
            } else {
                socket.write(peer::HttpResponse(200, "text/plain", "secret"));
            }
            socket.disconnectFromHost();
        },
        &tls);

    // A certificate that no authority vouches for: not one request gets through.
    HttpResult result = Fetch(Request(secure.Url(QStringLiteral("/"))));
    EXPECT_EQ(result.failure, HttpFailure::Network) << result.error.toStdString();
    // The handshake fails before any HTTP is sent, so neither path nor headers reach a server that
    // has not proved who it is.
    EXPECT_TRUE(secure.Requests().empty());

    // Trusted, the same server answers, but may not send the client down to plain http.
    TrustedWhileAlive trusted(certificate.certificate);
    manager_.clearConnectionCache(); // a connection keeps the configuration it was made with
    result = Fetch(Request(secure.Url(QStringLiteral("/"))));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.body, QByteArray("secret"));
    result = Fetch(Request(secure.Url(QStringLiteral("/downgrade"))));
    // The certificate is accepted by now, so this refusal is about the step down to http and not
    // about trust.
    EXPECT_EQ(result.failure, HttpFailure::Redirect);
    EXPECT_TRUE(result.error.contains(QStringLiteral("from https to http"))) << result.error.toStdString();
    // The redirect is refused before its target is contacted.
    EXPECT_EQ(nginx_.AccessLog().find("plain.txt"), std::string::npos);
}

} // namespace

TEST_F(HttpCallTest, TheAnswerAfterARedirectIsJudgedByItsOwnHeaders)
{
    // The redirect's own page is longer than the answer and of another type: neither may stick.
    TScriptedHttpPeer peer([](const peer::THttpRequest& request, QTcpSocket& socket) {
        if (request.path == "/from") {
            // Its headers and its page apart, as a network may deliver them.
            socket.write(
                "HTTP/1.1 302 Found\r\nLocation: /to\r\nContent-Type: text/html\r\nContent-Length: 500\r\n\r\n");
            // The page follows its headers 50 ms later, so the client may already be on its way to
            // the new address when these 500 bytes come. With the socket as context, nothing is
            // written if it is gone by then.
            QTimer::singleShot(50, &socket, [&socket] { socket.write(QByteArray(500, 'r')); });
        } else {
            socket.write(peer::HttpResponse(200, "application/json; charset=utf-8", "{\"a\": 1}"));
        }
    });
    // Which arrives first, the redirect's page or the second answer, depends on timing, so the
    // fetch is repeated.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const HttpResult result = Fetch(Request(peer.Url(QStringLiteral("/from"))));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        // This body has 8 bytes. Measured against the 500 that the redirect announced, it would
        // look cut short.
        EXPECT_EQ(result.body, QByteArray("{\"a\": 1}"));
        EXPECT_EQ(result.contentType, QByteArray("application/json; charset=utf-8"));
    }
}
