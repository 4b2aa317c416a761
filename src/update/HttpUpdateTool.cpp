#include "update/HttpUpdateTool.h"

#include "net/FileDownload.h"
#include "net/QtDebugLog.h"

QByteArray UpdateUserAgent()
{
    return QByteArrayLiteral("Mozilla/5.0 (Windows NT 5.1; rv:8.0) Gecko/20100101 Firefox/8.0");
}

THttpUpdateTool::THttpUpdateTool(TUpdateItem& item, const QString& stagingFolder)
    : TUpdateTool(item, stagingFolder), Address(item.Url)
{}

bool THttpUpdateTool::Download()
{
    Received = 0;
    DocEnded = false;
    DownloadRequest request;
    request.target = TempFile;
    request.resume = false;
    request.http.url = Address;
    request.http.userAgent = UpdateUserAgent();
    request.http.transferTimeout = Limits.transferTimeout;
    request.http.maxBytes = Limits.maxFileBytes;
    request.http.progress = [this](qint64 received, qint64 total) {
        ContentLength = total;
        Received = received;
        Progress(total, received);
    };
    // Code is the digest of the installed file, which for an archive is one of its files.
    if (!Item.Zip) {
        request.expectedMd5 = Item.Code.toLatin1();
    }
    // The SHA-256 pins the file as it comes, an archive before anything is unpacked from it.
    if (RequireSha256) {
        if (const TrustRefusal refusal = Sha256Refusal(); refusal != TrustRefusal::None) {
            Refuse(refusal, Item.Sha256);
            return false;
        }
        request.expectedSha256 = Item.Sha256.trimmed().toLatin1();
    }
    const DownloadResult result = DownloadFile(Network(), request);
    if (!result.ok) {
        DebugLogText(QStringLiteral("下载失败 %1 %2: %3").arg(Item.FileName, Address, result.error));
        // The whole file came and had another SHA-256: not the file the signed document names.
        if (RequireSha256 && result.failure == HttpFailure::Check && !result.sha256.isEmpty() &&
            result.sha256 != request.expectedSha256.toLower()) {
            Refuse(TrustRefusal::DigestMismatch, QString::fromLatin1(result.sha256));
        }
        return false;
    }
    DocEnded = true;
    Downloaded = result.size > 0;
    return Downloaded;
}
