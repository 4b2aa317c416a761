#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

// A GET whose caller waits for the whole answer in a local event loop (events keep being processed
// meanwhile, so the caller must guard against re-entry). Only http and https addresses.
struct HttpGetRequest
{
    QString url;
    QByteArray userAgent; // empty: Qt's own
    bool noCache = false;
    // Give up when no byte arrives for this long (connecting included).
    std::chrono::milliseconds transferTimeout{15000};
    // Give up when the body grows beyond this.
    qint64 maxBytes = 64LL * 1024 * 1024;
    int maxRedirects = 5;
    // Asked a few times a second while waiting; true aborts the request.
    std::function<bool()> cancelled;
};

struct HttpGetResult
{
    bool ok = false;
    int status = 0; // HTTP status, 0 when none came
    QByteArray body;
    QByteArray contentType;
    QString error; // why it failed
};

HttpGetResult HttpGet(QNetworkAccessManager& manager, const HttpGetRequest& request);
