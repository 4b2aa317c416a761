#pragma once

#include "net/HttpCall.h"
#include "net/NetTask.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;

// A download straight to a file, for updates and game files: the bytes go to disk as they arrive, into
// a partial file beside the target (PartialFilePath), and the target is replaced by an atomic rename
// only when the transfer is complete and every check has passed. A failed or cancelled download leaves
// the previous target as it was. One download per target at a time.
struct DownloadRequest
{
    // The address and limits. The download sets the rest itself: GET, HTTP/1.1, "Accept-Encoding:
    // identity" and the Range of a resume. maxBytes caps the whole file.
    HttpRequest http{.transferTimeout = std::chrono::seconds(30), .maxBytes = 16LL * 1024 * 1024 * 1024};
    // The file to create or replace (its folder is created when missing).
    QString target;
    // Continue a partial file left by an earlier attempt (206: appended; 200, the server ignored the
    // range: started again from byte 0; 416, the partial file is longer than the resource: started again,
    // or exactly as long: complete),
    // and keep the partial file when the transfer breaks off (network trouble, time-out, cancel, an error
    // status). Only a check tells a partial file of an older version of the resource apart. Off: always
    // from byte 0, and nothing is left behind.
    bool resume = true;
    // Checks decided once the whole file is there; a failed check removes the partial file too.
    // The MD5 of the whole file as hexadecimal digits, letter case ignored; computed as the bytes arrive
    // (and over the partial file a resume goes on from). Empty: not checked, not computed.
    QByteArray expectedMd5;
    // The SHA-256 that a signed document names for the file: 64 hexadecimal digits, letter case ignored,
    // computed the same way. Anything else that is not empty fails the check. Empty: not checked.
    QByteArray expectedSha256;
    // The file's size in bytes; -1: not checked.
    qint64 expectedSize = -1;
    // Flush the file to the disk before the rename, so that a crash right after it cannot leave a torn
    // target.
    bool syncBeforeCommit = true;
};

struct DownloadResult
{
    // The target is now the downloaded file.
    bool ok = false;
    HttpFailure failure = HttpFailure::None;
    QString error;
    int status = 0;
    // Bytes of the target when ok, else of the partial file kept (0 when none is).
    qint64 size = 0;
    // MD5 of the whole file, lower-case hexadecimal, when the whole file came and an MD5 was expected.
    QByteArray md5;
    // SHA-256 of the whole file, lower-case hexadecimal, when the whole file came and a SHA-256 was expected,
    // whichever check failed.
    QByteArray sha256;
    // The size of the partial file that the download continued; 0 when it started from byte 0.
    qint64 resumedFrom = 0;
    // A partial file is left for a later resume.
    bool partialKept = false;
};

// The partial file of a target: "<target>.part", beside it.
QString PartialFilePath(const QString& target);

// One download on its way, asynchronously, on the thread of its manager. Network code opens no dialog:
// what happened is in the result.
class TFileDownload : public TNetTask
{
    Q_OBJECT

public:
    TFileDownload(QNetworkAccessManager& manager, DownloadRequest request, QObject* parent = nullptr);
    // A download still running is abandoned (its partial file kept when resuming), without Finished.
    ~TFileDownload() override;

    void Start() override;
    // Finished follows with HttpFailure::Cancelled.
    void Cancel() override;

    const DownloadResult& Result() const { return result_; }

private:
    class Sink;

    void StartCall(qint64 offset);
    void OnCallFinished();
    // The whole file is in the partial file: checks it and renames it over the target.
    void CheckAndCommit();
    void Finish(HttpFailure failure, const QString& error, bool keepPartial);

    QNetworkAccessManager& manager_;
    DownloadRequest request_;
    QString partialPath_;
    std::unique_ptr<Sink> sink_;
    QPointer<THttpCall> call_;
    DownloadResult result_;
    bool finished_ = false;
    bool restartedAfter416_ = false;
};

// Downloads and waits for the end in a local event loop on the calling thread (see HttpFetch).
DownloadResult DownloadFile(QNetworkAccessManager& manager, const DownloadRequest& request);
