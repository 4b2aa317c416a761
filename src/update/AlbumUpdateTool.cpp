#include "update/AlbumUpdateTool.h"

#include "net/FileDownload.h"
#include "net/HttpCall.h"
#include "net/QtDebugLog.h"
#include "support/Digests.h"
#include "update/BitmapPayload.h"
#include "update/HttpUpdateTool.h"
#include "update/PageText.h"

#include <QFile>

#include <algorithm>

QString AlbumSign(const QString& page)
{
    return ExtractBetween(page, QStringLiteral("picSign: '"), QStringLiteral("'"));
}

std::optional<QStringList> AlbumPictureSources(const QString& detail)
{
    QStringList names;
    QStringList sources;
    // Both searches share this position, so each name is paired with the address that follows it.
    qsizetype position = 0;
    const QString quote = QStringLiteral("\"");
    for (;;) {
        const auto name = ExtractBetweenFrom(detail, position, QStringLiteral(R"("picture_name":")"), quote);
        if (!name) {
            break;
        }
        names << *name;
        const auto source = ExtractBetweenFrom(detail, position, QStringLiteral(R"("img_src_ac":")"), quote);
        // The name is already stored here, so the counts differ and the check after the loop
        // rejects the whole answer.
        if (!source) {
            break;
        }
        // The answer escapes its slashes: "a\/b.bmp" becomes "a/b.bmp".
        sources << QString(*source).remove(u'\\');
    }
    if (names.size() != sources.size()) {
        return std::nullopt;
    }
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList pictures;
    for (const QString& name : std::as_const(sorted)) {
        // The lookup ignores case just as the sort does, so the order in which std::sort leaves
        // equal names does not matter. Names b, A, a with sources 1, 2, 3 give 2, 2, 1: both
        // spellings of "a" find index 1.
        const auto first = std::find_if(names.cbegin(), names.cend(), [&name](const QString& candidate) {
            return candidate.compare(name, Qt::CaseInsensitive) == 0;
        });
        pictures << sources.at(first - names.cbegin());
    }
    return pictures;
}

void TAlbumUpdateTool::Prepare()
{
    const std::optional<QString> page = HttpGetText(Network(), Item.Url, Limits);
    // A page that could not be fetched is treated like one without a sign: Parts is left as it
    // was.
    const QString sign = page ? AlbumSign(*page) : QString();
    if (sign.isEmpty()) {
        return;
    }
    const std::optional<QString> detail = HttpGetText(
        Network(), Services.photoAlbumBase + QStringLiteral("/picture/detail/") + AddressPiece(sign), Limits);
    if (!detail) {
        return;
    }
    // An answer whose names and addresses do not match up empties Parts.
    Parts = AlbumPictureSources(*detail).value_or(QStringList());
}

namespace {

// The pictures of one download, each in a file beside the tool's TempFile (in its staging folder), removed
// with this object.
class PictureFiles
{
public:
    explicit PictureFiles(QString tempFile) : tempFile_(std::move(tempFile)) {}
    ~PictureFiles()
    {
        for (const QString& path : std::as_const(paths_)) {
            QFile::remove(path);
            // A transfer that broke off may have left its partial file instead of the finished
            // one.
            QFile::remove(PartialFilePath(path));
        }
    }
    PictureFiles(const PictureFiles&) = delete;
    PictureFiles& operator=(const PictureFiles&) = delete;

    QString Add()
    {
        // The number is the count before this path is added, so the first picture ends in ".0.bmp"
        // and the next in ".1.bmp".
        paths_ << tempFile_ + QStringLiteral(".%1.bmp").arg(paths_.size());
        return paths_.last();
    }
    const QStringList& Paths() const { return paths_; }

private:
    QString tempFile_;
    QStringList paths_;
};

// Appends the piece that the picture file carries.
void AppendPiece(const QString& picturePath, const QString& address, QFile& output)
{
    QFile picture(picturePath);
    if (!picture.open(QIODevice::ReadOnly)) {
        throw TUpdateError(QStringLiteral("cannot read %1: %2").arg(picturePath, picture.errorString()));
    }
    // Mapped, not read: only the piece is copied out of it.
    const qint64 size = picture.size();
    // An empty file cannot be mapped; it and a failed mapping both reach the extraction as an
    // empty view.
    const uchar* bytes = size > 0 ? picture.map(0, size) : nullptr;
    const TBitmapPayload payload =
        ExtractBitmapPayload(bytes != nullptr ? QByteArrayView(bytes, size) : QByteArrayView());
    if (!payload.ok) {
        throw TUpdateError(QStringLiteral("album picture %1: %2").arg(address, payload.error));
    }
    if (output.write(payload.piece) != payload.piece.size()) {
        throw TUpdateError(QStringLiteral("cannot write %1: %2").arg(output.fileName(), output.errorString()));
    }
}

} // namespace

bool TAlbumUpdateTool::Download()
{
    if (OnDownloadBegin) {
        OnDownloadBegin(Item);
    }
    PartsDone = 0;
    // Each picture goes to a file as it arrives, and all of them together stay within the limit of one
    // downloaded file: an album of countless pictures ends there, instead of in memory or on a full disk.
    PictureFiles pictures(TempFile);
    qint64 received = 0;
    for (const QString& address : std::as_const(Parts)) {
        const qint64 budget = Limits.maxFileBytes - received;
        if (budget <= 0) {
            throw TUpdateError(QStringLiteral("album of %1: its pictures are larger than %2 bytes")
                                   .arg(Item.Url, QString::number(Limits.maxFileBytes)));
        }
        DownloadRequest request;
        request.target = pictures.Add();
        request.resume = false;
        request.syncBeforeCommit = false;
        request.http.url = address;
        request.http.userAgent = UpdateUserAgent();
        request.http.transferTimeout = Limits.transferTimeout;
        request.http.maxBytes = std::min(Limits.maxPageBytes, budget);
        const DownloadResult result = DownloadFile(Network(), request);
        if (!result.ok) {
            throw TUpdateError(QStringLiteral("album picture %1: %2").arg(address, result.error));
        }
        received += result.size;
        ++PartsDone;
        Progress(Parts.size(), PartsDone);
    }
    if (OnDownloadEnd) {
        OnDownloadEnd(Item);
    }
    QFile file(TempFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw TUpdateError(QStringLiteral("cannot write %1: %2").arg(TempFile, file.errorString()));
    }
    for (qsizetype i = 0; i < pictures.Paths().size(); ++i) {
        AppendPiece(pictures.Paths().at(i), Parts.at(i), file);
    }
    file.close();
    Downloaded = file.size() > 0;
    // As for a plain download: joined pieces that are not the file named by Code are not installed.
    if (Downloaded && !Item.Zip && !Item.Code.isEmpty() &&
        QString::fromStdString(MD5OfFile(TempFile.toStdString())).compare(Item.Code, Qt::CaseInsensitive) != 0) {
        DebugLogText(
            QStringLiteral("下载失败 %1: the album's file does not have the MD5 %2").arg(Item.FileName, Item.Code));
        Downloaded = false;
        return false;
    }
    if (Downloaded && !TempFileMatchesSha256()) {
        Downloaded = false;
        return false;
    }
    return true;
}
