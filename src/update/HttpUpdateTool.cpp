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

// Out of line: TFileDownload is complete here.
THttpUpdateTool::~THttpUpdateTool() = default;

DownloadRequest THttpUpdateTool::Request()
{
    DownloadRequest request;
    request.target = TempFile;
    request.resume = false;
    // TempFile is a staged copy, never what the player keeps: the install copies it and flushes the copy
    // to the disk, and a killed launcher's staging folder is emptied by the next run.
    request.syncBeforeCommit = false;
    request.http.url = Address;
    request.http.userAgent = UpdateUserAgent();
    request.http.transferTimeout = Limits.transferTimeout;
    request.http.maxBytes = Limits.maxFileBytes;
    request.http.progress = [this](qint64 received, qint64 total) {
        ContentLength = total;
        Received = received;
        if (reporting_) {
            Progress(total, received);
        }
    };
    // Code is the digest of the installed file, which for an archive is one of its files.
    if (!Item.Zip) {
        request.expectedMd5 = Item.Code.toLatin1();
    }
    // The SHA-256 pins the file as it comes, an archive before anything is unpacked from it.
    if (RequireSha256) {
        request.expectedSha256 = PinnedSha256();
    }
    return request;
}

QByteArray THttpUpdateTool::PinnedSha256() const
{
    return Item.Sha256.trimmed().toLatin1();
}

bool THttpUpdateTool::FetchAhead(std::function<void()> ended)
{
    // An entry without a usable pin is refused in its turn, before anything is fetched.
    if (Sha256Refusal() != TrustRefusal::None) {
        return false;
    }
    Received = 0;
    DocEnded = false;
    ahead_ = std::make_unique<TFileDownload>(Network(), Request());
    QObject::connect(ahead_.get(), &TNetTask::Finished, ahead_.get(), std::move(ended));
    ahead_->Start();
    return true;
}

bool THttpUpdateTool::FetchingAhead() const
{
    return ahead_ != nullptr && ahead_->Running();
}

bool THttpUpdateTool::Download()
{
    reporting_ = true;
    if (!ahead_) {
        if (const TrustRefusal refusal = Sha256Refusal(); refusal != TrustRefusal::None) {
            Refuse(refusal, Item.Sha256);
            return false;
        }
        Received = 0;
        DocEnded = false;
        return TakeResult(DownloadFile(Network(), Request()));
    }
    // What came while earlier entries had their turn shows now, then the rest as it comes.
    if (Received > 0) {
        Progress(ContentLength, Received);
    }
    ahead_->Wait();
    return TakeResult(ahead_->Result());
}

bool THttpUpdateTool::TakeResult(const DownloadResult& result)
{
    if (!result.ok) {
        DebugLogText(QStringLiteral("下载失败 %1 %2: %3").arg(Item.FileName, Address, result.error));
        // The whole file came and had another SHA-256: not the file the signed document names.
        if (RequireSha256 && result.failure == HttpFailure::Check && !result.sha256.isEmpty() &&
            result.sha256 != PinnedSha256().toLower()) {
            Refuse(TrustRefusal::DigestMismatch, QString::fromLatin1(result.sha256));
        }
        return false;
    }
    DocEnded = true;
    Downloaded = result.size > 0;
    return Downloaded;
}
