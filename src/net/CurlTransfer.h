#pragma once

#include "net/CurlListener.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <curl/curl.h>

class TCurlSession;

// One request through libcurl, without following redirects (the caller judges each hop), with TLS
// verified against the system's authorities and those Qt's default configuration adds.
class TCurlTransfer
{
public:
    struct Request
    {
        QByteArray url;
        // Empty: GET.
        QByteArray postBody;
        bool post = false;
        QList<QByteArray> headers; // "Name: value"
        QByteArray userAgent;
        bool allowHttp2 = false;
    };

    TCurlTransfer(TCurlSession& session, ICurlTransferListener& listener);
    // Takes a transfer still running out of its session (outside libcurl's callbacks), silently.
    ~TCurlTransfer();
    TCurlTransfer(const TCurlTransfer&) = delete;
    TCurlTransfer& operator=(const TCurlTransfer&) = delete;

    // Empty when the transfer is on its way, else why not.
    QString Start(const Request& request);
    // No more callbacks from now on; the handle leaves the session when the transfer is deleted.
    void Stop() { stopped_ = true; }
    // Inside one of libcurl's callbacks: the transfer may not be deleted now.
    bool InsideCurl() const;

    CURL* Easy() const { return easy_; }

private:
    friend class TCurlSession;
    void Done(CURLcode code);
    void Settled();
    void SessionGone();

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static CURLcode OnTlsContext(CURL* easy, void* context, void* self);

    QPointer<TCurlSession> session_;
    ICurlTransferListener& listener_;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    QByteArray url_;
    QByteArray postBody_;
    // Authorities added to Qt's default TLS configuration, in DER, for OnTlsContext.
    QList<QByteArray> authorities_;
    CurlAnswer answer_;
    char error_[CURL_ERROR_SIZE] = {};
    curl_off_t lastMoved_ = 0;
    bool added_ = false;
    bool stopped_ = false;
};
