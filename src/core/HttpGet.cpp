/*
 * Performs one blocking GET on the caller's thread. HttpGet checks the address, sends the request
 * and runs a local event loop while the reply's signals collect the body. The size limit and the
 * cancel check stop it through one shared abort lambda, which keeps the reason; the loop ends when
 * the reply finishes or is destroyed. Afterwards the outcome is judged in a fixed order: dropped,
 * aborted, network error, HTTP status, size.
 */
#include "core/HttpGet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kCancelPollMs = 100;
constexpr qint64 kReadBufferBytes = 1024 * 1024;

} // namespace

HttpGetResult HttpGet(QNetworkAccessManager& manager, const HttpGetRequest& request)
{
    HttpGetResult result;
    // Tolerant: operators write addresses with spaces and Chinese file names, which go out percent-encoded.
    const QUrl url(request.url, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        url.host().isEmpty()) {
        result.error = QStringLiteral("not an http or https address: ") + request.url;
        return result;
    }

    QNetworkRequest networkRequest(url);
    if (!request.userAgent.isEmpty()) {
        networkRequest.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);
    }
    if (request.noCache) {
        networkRequest.setRawHeader("Cache-Control", "no-cache");
        networkRequest.setRawHeader("Pragma", "no-cache");
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(request.maxRedirects);
    networkRequest.setTransferTimeout(static_cast<int>(request.transferTimeout.count()));

    // Guarded: the reply goes with its manager should that be destroyed while we wait.
    QPointer<QNetworkReply> reply = manager.get(networkRequest);
    // A bounded read buffer lets the network thread hand over large chunks at a steady pace; unbounded,
    // large answers arrive in many tiny pieces.
    reply->setReadBufferSize(kReadBufferBytes);
    QEventLoop loop;
    QString abortReason;
    auto abortWith = [&](const QString& reason) {
        // The first reason wins and is stored before abort(), which itself emits finished(); a
        // later call changes nothing.
        if (abortReason.isEmpty() && reply) {
            abortReason = reason;
            reply->abort();
        }
    };
    QObject::connect(reply.data(), &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        // Subtracting avoids an overflowing sum and keeps the body within the limit: with maxBytes
        // 100 and 90 bytes held, a chunk of 10 is kept and one of 11 aborts.
        if (chunk.size() > request.maxBytes - result.body.size()) {
            abortWith(QStringLiteral("the answer is larger than %1 bytes").arg(request.maxBytes));
            return;
        }
        result.body.append(chunk);
    });
    // Refuses an oversized answer as soon as its headers announce it. Servers may leave the length
    // out, so the count in readyRead is still needed.
    QObject::connect(reply.data(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > request.maxBytes) {
            abortWith(QStringLiteral("the answer is larger than %1 bytes").arg(request.maxBytes));
        }
    });
    QObject::connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer cancelPoll;
    if (request.cancelled) {
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
            if (request.cancelled()) {
                abortWith(QStringLiteral("cancelled"));
            }
        });
        cancelPoll.start(kCancelPollMs);
    }
    // A quit() sent before exec() is lost, so entering the loop with a finished reply would wait
    // for a signal that has already passed.
    if (!reply->isFinished()) {
        loop.exec();
    }
    cancelPoll.stop();
    if (reply.isNull()) {
        result.error = QStringLiteral("the request was dropped");
        return result;
    }

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->rawHeader("Content-Type");
    // Tested before the reply's own error, since abort() leaves only a general cancellation error
    // there.
    if (!abortReason.isEmpty()) {
        result.error = abortReason;
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else if (result.status < 200 || result.status > 299) {
        result.error = QStringLiteral("HTTP status %1").arg(result.status);
    } else {
        // Picks up bytes still buffered after the last readyRead, hence the second size check.
        result.body.append(reply->readAll());
        if (result.body.size() > request.maxBytes) {
            result.error = QStringLiteral("the answer is larger than %1 bytes").arg(request.maxBytes);
        } else {
            result.ok = true;
        }
    }
    // The manager would otherwise keep the reply until its own end. A partial body is then dropped
    // on failure, while status and content type stay.
    delete reply.data();
    if (!result.ok) {
        result.body.clear();
    }
    return result;
}
