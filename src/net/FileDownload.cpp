/*
 * Downloads a resource into a partial file through THttpCall and makes it the target once the
 * checks pass. Start opens the Sink and launches a call from the partial file's size; the call
 * feeds the Sink, and OnCallFinished then chooses between checking, a fresh start from byte 0 and
 * failure. Each ending goes through Finish, which closes the file, keeps or removes it and
 * announces the result. The call holds a bare pointer to the Sink, so it has to go first.
 */
#include "net/FileDownload.h"

#include "platform/AtomicFile.h"
#include "trust/Sha256.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <stdexcept>

namespace {

// A kept partial file is read back in pieces of this size, so the memory needed for hashing does
// not grow with the file.
constexpr qint64 kHashChunkBytes = 1024 * 1024;

// The transfer went wrong, not the content: a later attempt may continue where this one stopped.
bool WorthResuming(HttpFailure failure)
{
    // After these failures the bytes already written are still a usable beginning. The others,
    // such as Range, TooLarge or Sink, fall to the default, and the partial file is removed.
    switch (failure) {
    case HttpFailure::TimedOut:
    case HttpFailure::Network:
    case HttpFailure::Cancelled:
    case HttpFailure::Status:
    case HttpFailure::Dropped:
        return true;
    default:
        return false;
    }
}

} // namespace

// The partial file: written as the bytes arrive, hashed on the way when a check needs the digest.
class TFileDownload::Sink : public IHttpBodySink
{
public:
    Sink(const QString& path, bool md5, bool sha256) : file_(path), hashing_(md5 || sha256), md5_(md5)
    {
        if (sha256) {
            sha256_.emplace();
        }
    }

    // Opens the partial file, keeping what it holds when asked to; its size is where to go on from.
    QString Open(bool keep, qint64& size)
    {
        // Reading is needed as well as writing: Begin hashes what a kept file holds. Without
        // QFile's buffer a failing write shows in Write itself, not later when the file is closed.
        QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered;
        if (!keep) {
            mode |= QIODevice::Truncate;
        }
        if (!file_.open(mode)) {
            return QStringLiteral("cannot open %1: %2").arg(file_.fileName(), file_.errorString());
        }
        size = file_.size();
        return {};
    }

    // Called once the answer's headers are known, so the offset is where the body really starts.
    // If bytes from 5000 were asked for and the server sends everything with a 200, this is 0 and
    // the old content is dropped.
    QString Begin(qint64 offset) override
    {
        // A Sink can begin more than once, for instance after a 416, so nothing of an earlier
        // round may carry over into the digests or the size.
        hash_.reset();
        if (sha256_) {
            sha256_->Final();
        }
        size_ = 0;
        if (offset == 0) {
            if (!file_.resize(0) || !file_.seek(0)) {
                return FileError(QStringLiteral("cannot empty"));
            }
            return {};
        }
        // The request was made for the size found at Open. If the file has changed its length
        // since, appending would leave a gap or an overlap.
        if (file_.size() != offset) {
            return FileError(QStringLiteral("cannot go on with"));
        }
        if (!hashing_) {
            size_ = offset;
            return file_.seek(offset) ? QString() : FileError(QStringLiteral("cannot go on with"));
        }
        // Going on from a partial file: the digest covers what it holds already.
        if (!file_.seek(0)) {
            return FileError(QStringLiteral("cannot go on with"));
        }
        QByteArray chunk(kHashChunkBytes, Qt::Uninitialized);
        // With an offset of 2.5 MiB this reads 1 MiB, 1 MiB and 512 KiB. The file was just seen to
        // hold that many bytes, so an early end is an error.
        while (size_ < offset) {
            const qint64 count = file_.read(chunk.data(), std::min<qint64>(chunk.size(), offset - size_));
            if (count <= 0) {
                return FileError(QStringLiteral("cannot read"));
            }
            AddToDigests(chunk.constData(), count);
            size_ += count;
        }
        return file_.seek(offset) ? QString() : FileError(QStringLiteral("cannot go on with"));
    }

    QString Write(const char* data, qint64 size) override
    {
        // A short write is a failure. Digests and size grow only after a full one, so they
        // describe what the file holds.
        if (file_.write(data, size) != size) {
            return FileError(QStringLiteral("cannot write"));
        }
        AddToDigests(data, size);
        size_ += size;
        return {};
    }

    qint64 Size() const { return size_; }
    QByteArray Md5Hex() const { return md5_ ? hash_.result().toHex() : QByteArray(); }
    // Once, at the end.
    QByteArray Sha256Hex() { return sha256_ ? QByteArray::fromStdString(::Sha256Hex(sha256_->Final())) : QByteArray(); }

    // Flushes (to the disk, when asked) and renames the partial file over the target.
    QString Commit(const QString& target, bool sync)
    {
        // The handle exists only while the file is open, so the flush comes before close(). The
        // rename comes after it, since Windows generally refuses to rename an open file.
        if (sync) {
            file_.flush();
            if (!platform::FlushToDisk(file_.handle())) {
                return FileError(QStringLiteral("cannot flush"));
            }
        }
        file_.close();
        try {
            platform::RenameOver(file_.fileName().toStdString(), target.toStdString());
        } catch (const std::runtime_error& error) {
            return QString::fromStdString(error.what());
        }
        return {};
    }

    void Close() { file_.close(); }

private:
    void AddToDigests(const char* data, qint64 size)
    {
        if (md5_) {
            hash_.addData(QByteArrayView(data, size));
        }
        if (sha256_) {
            sha256_->Update(data, static_cast<std::size_t>(size));
        }
    }

    QString FileError(const QString& what) const
    {
        return QStringLiteral("%1 %2: %3").arg(what, file_.fileName(), file_.errorString());
    }

    QFile file_;
    bool hashing_;
    bool md5_;
    QCryptographicHash hash_{QCryptographicHash::Md5};
    // OpenSSL's, which keeps up with a fast link where Qt's own would not.
    std::optional<Sha256Stream> sha256_;
    // Bytes of the whole file so far, including the part a resume went on from, so that it can be
    // compared with expectedSize.
    qint64 size_ = 0;
};

QString PartialFilePath(const QString& target)
{
    return target + QStringLiteral(".part");
}

TFileDownload::TFileDownload(QNetworkAccessManager& manager, DownloadRequest request, QObject* parent)
    : TNetTask(parent), manager_(manager), request_(std::move(request))
{}

TFileDownload::~TFileDownload()
{
    delete call_.data(); // aborts a running transfer before the sink goes
    // After Finish the file is closed and its fate decided. Here only a download abandoned midway
    // is left, and without resume its partial file goes too.
    if (!finished_ && sink_) {
        sink_->Close();
        if (!request_.resume) {
            QFile::remove(partialPath_);
        }
    }
}

void TFileDownload::Start()
{
    if (!MarkStarted()) {
        return;
    }
    if (request_.target.isEmpty()) {
        Finish(HttpFailure::Sink, QStringLiteral("no target file"), true);
        return;
    }
    partialPath_ = PartialFilePath(request_.target);
    // The outcome is not looked at: if the folder could not be made, opening the partial file
    // fails and reports it.
    QDir().mkpath(QFileInfo(request_.target).absolutePath());
    sink_ = std::make_unique<Sink>(partialPath_, !request_.expectedMd5.isEmpty(), !request_.expectedSha256.isEmpty());
    qint64 offset = 0;
    const QString error = sink_->Open(request_.resume, offset);
    if (!error.isEmpty()) {
        // A failure to open tells nothing about the bytes an earlier attempt left, so they are
        // kept.
        Finish(HttpFailure::Sink, error, true);
        return;
    }
    StartCall(offset);
}

void TFileDownload::StartCall(qint64 offset)
{
    // A copy, so that a restart after a 416 sets out from the caller's request again. rangeStart
    // is set even when it is 0: the call then asks for the "identity" coding, and offsets and
    // sizes are those of the resource itself.
    HttpRequest http = request_.http;
    http.method = HttpMethod::Get;
    http.body.clear();
    http.contentType.clear();
    http.allowHttp2 = false;
    http.rangeStart = offset;
    call_ = new THttpCall(manager_, std::move(http), this);
    call_->SetBodySink(sink_.get());
    connect(call_, &THttpCall::Finished, this, &TFileDownload::OnCallFinished);
    call_->Start();
}

void TFileDownload::Cancel()
{
    // Nothing is finished here: the call ends with its own failure, and OnCallFinished handles
    // that like any other end. Before Start there is no call, and this does nothing.
    if (call_) {
        call_->Cancel();
    }
}

void TFileDownload::OnCallFinished()
{
    // Taken out of call_ first, so that StartCall can put a new call there. The old one is still
    // inside its signal, so its deletion waits for the event loop and its result stays readable
    // below.
    THttpCall* call = call_;
    call_ = nullptr;
    call->deleteLater();
    const HttpResult& http = call->Result();
    result_.status = http.status;
    const qint64 offset = call->Request().rangeStart;
    if (!http.ok && http.status == 416 && offset > 0 && http.unsatisfiedRangeSize == offset) {
        // The partial file is already the whole resource: an earlier attempt ended just before its commit.
        const QString error = sink_->Begin(offset);
        if (!error.isEmpty()) {
            Finish(HttpFailure::Sink, error, false);
            return;
        }
        result_.resumedFrom = offset;
        CheckAndCommit();
        return;
    }
    if (!http.ok) {
        if (http.status == 416 && offset > 0 && !restartedAfter416_) {
            // The partial file is as long as the resource or longer: it belongs to another version.
            restartedAfter416_ = true;
            const QString error = sink_->Begin(0);
            if (!error.isEmpty()) {
                Finish(HttpFailure::Sink, error, false);
                return;
            }
            StartCall(0);
            return;
        }
        Finish(http.failure, http.error, request_.resume && WorthResuming(http.failure));
        return;
    }
    // The offset of the answer, not of the request: 0 when the server ignored the range.
    result_.resumedFrom = http.bodyOffset;
    CheckAndCommit();
}

void TFileDownload::CheckAndCommit()
{
    result_.md5 = sink_->Md5Hex();
    // Both digests are told whichever check fails, so that a caller can say which one it was.
    result_.sha256 = sink_->Sha256Hex();
    const qint64 size = sink_->Size();
    if (request_.expectedSize >= 0 && size != request_.expectedSize) {
        Finish(HttpFailure::Check,
               QStringLiteral("the file has %1 bytes instead of %2").arg(size).arg(request_.expectedSize), false);
        return;
    }
    // toHex() writes lower-case digits, so the expected text is brought to the same form.
    const QByteArray expectedMd5 = request_.expectedMd5.trimmed().toLower();
    if (!expectedMd5.isEmpty() && result_.md5 != expectedMd5) {
        Finish(HttpFailure::Check,
               QStringLiteral("the file's MD5 is %1 instead of %2")
                   .arg(QString::fromLatin1(result_.md5), QString::fromLatin1(expectedMd5)),
               false);
        return;
    }
    if (!request_.expectedSha256.isEmpty()) {
        // Parsed and written out again, so that letter case does not matter. Text that cannot be
        // parsed fails the check instead of switching it off.
        const auto expected = ParseSha256Hex(request_.expectedSha256.toStdString());
        if (!expected || result_.sha256.toStdString() != ::Sha256Hex(*expected)) {
            Finish(HttpFailure::Check,
                   expected
                       ? QStringLiteral("the file's SHA-256 is %1 instead of %2")
                             .arg(QString::fromLatin1(result_.sha256), QString::fromLatin1(request_.expectedSha256))
                       : QStringLiteral("the SHA-256 named for the file is not 64 hexadecimal digits: %1")
                             .arg(QString::fromLatin1(request_.expectedSha256)),
                   false);
            return;
        }
    }
    // When the flush or the rename fails, the partial file is removed although its content passed
    // the checks.
    const QString error = sink_->Commit(request_.target, request_.syncBeforeCommit);
    Finish(error.isEmpty() ? HttpFailure::None : HttpFailure::Sink, error, false);
}

void TFileDownload::Finish(HttpFailure failure, const QString& error, bool keepPartial)
{
    // From here on the destructor leaves the partial file alone: what becomes of it is decided
    // below.
    finished_ = true;
    result_.failure = failure;
    result_.error = error;
    result_.ok = failure == HttpFailure::None;
    if (sink_) {
        // Closed before the removal below, because Windows does not delete a file that is held
        // open this way. After a Commit it is closed already, and closing again does nothing.
        sink_->Close();
        if (result_.ok) {
            result_.size = sink_->Size();
        } else {
            // An empty partial file is no use to a resume.
            const qint64 partialSize = QFileInfo(partialPath_).size();
            result_.partialKept = keepPartial && partialSize > 0;
            result_.size = result_.partialKept ? partialSize : 0;
            if (!result_.partialKept) {
                QFile::remove(partialPath_);
            }
        }
    }
    // Last, when the result is complete and the files are in their final state.
    Announce();
}

DownloadResult DownloadFile(QNetworkAccessManager& manager, const DownloadRequest& request)
{
    TFileDownload download(manager, request);
    download.RunAndWait();
    return download.Result();
}
