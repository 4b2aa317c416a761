/*
 * Takes one download request from claim to release: it finds the piece in the host's package,
 * tests the copy on disk, and only when that differs fetches the published bytes, checks them and
 * writes them. RunMiniDownload holds the host's claim on the name around either ServeImagePart or
 * ServePlainFile, which share the helpers for addresses, transfers and digests. Fetched bytes
 * reach the game folder only after the MD5 test and, when the host requires it, the SHA-256 test.
 * FileReady comes last, once the piece on disk is known to be complete.
 */
#include "game/MiniDownloadJob.h"

#include "game/MiniClientLog.h"
#include "net/HttpCall.h"
#include "platform/AtomicFile.h"
#include "support/Digests.h"
#include "trust/Sha256.h"
#include "trust/TrustRefusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <zlib.h>

#include <span>
#include <stdexcept>

namespace {

QString Slashed(const QString& name)
{
    // Names may be written with backslashes, while addresses and the paths built here use "/":
    // "Data\a.dat" becomes "Data/a.dat".
    QString slashed = name;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return slashed;
}

// The published file `name` beside the description: names may hold spaces, "#" or Chinese characters.
QString ResourceAddress(const IMiniDownloadHost& host, const QString& name)
{
    QUrl relative;
    // DecodedMode takes the name literally, so a "#" stays in the path instead of starting a
    // fragment: "a#1.dat" is requested as "a%231.dat".
    relative.setPath(Slashed(name), QUrl::DecodedMode);
    return host.ResourceBase().resolved(relative).toString(QUrl::FullyEncoded);
}

QString LocalPath(const IMiniDownloadHost& host, const QString& name)
{
    return host.GameFolder() + Slashed(name);
}

QByteArray Md5Of(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // Lower case, because the description's digests are lowered when read and the two are compared
    // byte by byte.
    return QByteArray::fromStdString(MD5OfBytes(std::span(data, static_cast<std::size_t>(bytes.size())))).toLower();
}

// The bytes of the range in the file, when the file holds all of them.
QByteArray ReadRange(const QString& path, const TPartStartEnd& range)
{
    QFile file(path);
    // End is exclusive: for Start 100 and End 250 the file must hold at least 250 bytes, and 150
    // are read. A missing or shorter file gives an empty array, whose digest cannot match that of
    // a non-empty part.
    if (!file.open(QIODevice::ReadOnly) || file.size() < range.End || !file.seek(range.Start)) {
        return {};
    }
    return file.read(range.End - range.Start);
}

void WriteRange(const QString& path, const TPartStartEnd& range, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ReadWrite creates a missing file but does not truncate an existing one, so the parts already
    // merged stay. The flush brings out errors of buffered writes while they can still be
    // reported.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(range.Start) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        throw std::runtime_error(file.errorString().toStdString());
    }
}

HttpResult Fetch(IMiniDownloadHost& host, QNetworkAccessManager& network, const QString& name, qint64 maxBytes)
{
    HttpRequest request;
    request.url = ResourceAddress(host, name);
    request.transferTimeout = host.TransferTimeout();
    request.maxBytes = maxBytes;
    // This is the flag the worker's destructor raises, so that shutdown need not sit out a long
    // transfer.
    request.cancelled = [] { return QThread::currentThread()->isInterruptionRequested(); };
    return HttpFetch(network, request);
}

// Under operator keys, why the fetched bytes are not the ones the signed description names (a refusal's log
// line); empty when they are, and always without keys.
QString Sha256Refusal(const IMiniDownloadHost& host, const QString& name, const QByteArray& bytes,
                      const QByteArray& expectedHex)
{
    if (!host.RequireSha256()) {
        return {};
    }
    TrustRefusal refusal = TrustRefusal::None;
    std::string actual;
    const auto expected = ParseSha256Hex(expectedHex.trimmed().toStdString());
    // An absent digest and a malformed one are refused under different reasons; only a mismatch
    // has an actual digest to log.
    if (expectedHex.trimmed().isEmpty()) {
        refusal = TrustRefusal::DigestMissing;
    } else if (!expected) {
        refusal = TrustRefusal::DigestMalformed;
    } else {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        const Sha256Digest digest = Sha256OfBytes(std::span(data, static_cast<std::size_t>(bytes.size())));
        if (digest != *expected) {
            refusal = TrustRefusal::DigestMismatch;
            actual = Sha256Hex(digest);
        }
    }
    if (refusal == TrustRefusal::None) {
        return {};
    }
    return QString::fromStdString(RefusalLogLine(refusal, name.toStdString(), actual));
}

// The ".z" form: a zlib stream of exactly `size` bytes.
QByteArray Inflate(const QByteArray& packed, qint64 size)
{
    QByteArray plain(static_cast<qsizetype>(size), Qt::Uninitialized);
    // Goes in as the room available and comes back as the length written. With a size of 100, a
    // stream of 80 bytes returns Z_OK and is refused by the length test, while one of 120 does not
    // fit and is refused by its status.
    uLongf plainLength = static_cast<uLongf>(size);
    const int status =
        uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainLength,
                   reinterpret_cast<const Bytef*>(packed.constData()), static_cast<uLong>(packed.size()));
    if (status != Z_OK || static_cast<qint64>(plainLength) != size) {
        throw std::runtime_error(status == Z_OK ? "the inflated file has another size" : "not a zlib stream");
    }
    return plain;
}

void ServeImagePart(IMiniDownloadHost& host, QNetworkAccessManager& network, const TMiniRequest& job)
{
    TImageFilePartInfo* info = host.Package().FindImageFile(job.FileName);
    if (info == nullptr || job.Part < 0 || job.Part >= info->PartCount()) {
        WriteMiniLog(QStringLiteral("微端下载放弃, 没有对应的分割部分 : %1 , Part %2")
                         .arg(job.FileName, QString::number(job.Part)));
        return;
    }
    const auto part = static_cast<std::size_t>(job.Part);
    const TPartStartEnd range = info->PartRanges[part];
    const QString path = LocalPath(host, info->FileName);
    // The disk decides, not the recorded state: every state starts as psEmpty in a new package,
    // though an earlier run may have left the part complete.
    if (Md5Of(ReadRange(path, range)) == info->PartMd5[part]) {
        info->SetState(job.Part, PsOk);
        WriteMiniLog(QStringLiteral("文件已完整,无需下载 : %1 , Part %2").arg(job.FileName, QString::number(job.Part)));
        host.FileReady(job.FileName);
        return;
    }
    // Part 3 of "Data/a.dat" is published as "Data/a.dat3".
    const QString partName = info->FileName + QString::number(job.Part);
    const HttpResult fetched = Fetch(host, network, partName, range.End - range.Start);
    // A part with no recorded SHA-256 passes an empty text, which is refused as missing when the
    // host requires digests.
    const QString refused = fetched.ok
                                ? Sha256Refusal(host, partName, fetched.body,
                                                part < info->PartSha256.size() ? info->PartSha256[part] : QByteArray())
                                : QString();
    if (!fetched.ok || fetched.body.size() != range.End - range.Start || Md5Of(fetched.body) != info->PartMd5[part] ||
        !refused.isEmpty()) {
        info->SetState(job.Part, psEmpty);
        // One cause is logged, the transfer error before the SHA-256 refusal; a body of the wrong
        // length falls under the MD5 text.
        WriteMiniLog(QStringLiteral("微端下载失败 : %1 , Part %2 : %3")
                         .arg(job.FileName, QString::number(job.Part),
                              !fetched.ok          ? fetched.error
                              : !refused.isEmpty() ? refused
                                                   : QStringLiteral("MD5 不符")));
        return;
    }
    info->SetState(job.Part, PsMerge);
    try {
        WriteRange(path, range, fetched.body);
    } catch (const std::exception& error) {
        info->SetState(job.Part, psEmpty);
        WriteMiniLog(QStringLiteral("文件合并失败 : %1 , Part %2 : %3")
                         .arg(path, QString::number(job.Part), QString::fromStdString(error.what())));
        return;
    }
    info->SetState(job.Part, PsOk);
    WriteMiniLog(QStringLiteral("文件合并完成 : %1 , Part %2").arg(job.FileName, QString::number(job.Part)));
    host.FileReady(job.FileName);
}

void ServePlainFile(IMiniDownloadHost& host, QNetworkAccessManager& network, const TMiniRequest& job)
{
    const TPlainFileInfo* info = host.Package().FindPlainFile(job.FileName);
    if (info == nullptr) {
        WriteMiniLog(QStringLiteral("微端下载放弃, 没有对应的文件 : %1").arg(job.FileName));
        return;
    }
    const QString path = LocalPath(host, info->FileName);
    // The size is compared first, so a file of another length is not read through for its digest.
    if (QFileInfo(path).size() == info->Size &&
        QByteArray::fromStdString(MD5OfFile(path.toStdString())).toLower() == info->Md5) {
        WriteMiniLog(QStringLiteral("文件已完整,无需下载 : %1").arg(job.FileName));
        host.FileReady(job.FileName);
        return;
    }
    const HttpResult fetched = Fetch(host, network, info->FileName + QStringLiteral(".z"), info->PackedSize);
    try {
        if (!fetched.ok) {
            throw std::runtime_error(fetched.error.toStdString());
        }
        // The ".z" as it is served is what the signed description pins, before it is inflated.
        if (const QString refused =
                Sha256Refusal(host, info->FileName + QStringLiteral(".z"), fetched.body, info->PackedSha256);
            !refused.isEmpty()) {
            throw std::runtime_error(refused.toStdString());
        }
        const QByteArray plain = Inflate(fetched.body, info->Size);
        if (Md5Of(plain) != info->Md5) {
            throw std::runtime_error("MD5 不符");
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Reached only with contents of the right size and MD5, so a failure in any earlier step
        // leaves the existing file as it was.
        platform::ReplaceFileContents(path.toStdString(), std::string_view(plain.constData(), plain.size()));
    } catch (const std::exception& error) {
        WriteMiniLog(QStringLiteral("微端下载失败 : %1 : %2").arg(job.FileName, QString::fromStdString(error.what())));
        return;
    }
    WriteMiniLog(QStringLiteral("文件下载完成 : %1").arg(job.FileName));
    host.FileReady(job.FileName);
}

} // namespace

void RunMiniDownload(IMiniDownloadHost& host, QNetworkAccessManager& network, const TMiniRequest& job)
{
    // A refused claim belongs to another worker, so this path must leave without calling EndFetch.
    if (!host.BeginFetch(job.Name)) {
        WriteMiniLog(QStringLiteral("文件正由另一下载线程下载 : %1").arg(job.Name));
        return;
    }
    try {
        if (job.Kind == rkImagePart) {
            ServeImagePart(host, network, job);
        } else {
            ServePlainFile(host, network, job);
        }
    } catch (const std::exception& error) {
        // Caught here so that EndFetch still runs; an exception passing through would leave the
        // name claimed.
        WriteMiniLog(QStringLiteral("微端下载失败 : %1 : %2").arg(job.Name, QString::fromStdString(error.what())));
    }
    host.EndFetch(job.Name);
}
