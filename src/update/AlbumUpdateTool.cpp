#include "update/AlbumUpdateTool.h"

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
    qsizetype position = 0;
    const QString quote = QStringLiteral("\"");
    for (;;) {
        const auto name = ExtractBetweenFrom(detail, position, QStringLiteral(R"("picture_name":")"), quote);
        if (!name) {
            break;
        }
        names << *name;
        const auto source = ExtractBetweenFrom(detail, position, QStringLiteral(R"("img_src_ac":")"), quote);
        if (!source) {
            break;
        }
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
    const QString sign = page ? AlbumSign(*page) : QString();
    if (sign.isEmpty()) {
        return;
    }
    const std::optional<QString> detail = HttpGetText(
        Network(), Services.photoAlbumBase + QStringLiteral("/picture/detail/") + AddressPiece(sign), Limits);
    if (!detail) {
        return;
    }
    Parts = AlbumPictureSources(*detail).value_or(QStringList());
}

bool TAlbumUpdateTool::Download()
{
    if (OnDownloadBegin) {
        OnDownloadBegin(Item);
    }
    PartsDone = 0;
    QList<QByteArray> pictures;
    for (const QString& address : std::as_const(Parts)) {
        HttpRequest request;
        request.url = address;
        request.userAgent = UpdateUserAgent();
        request.transferTimeout = Limits.transferTimeout;
        request.maxBytes = Limits.maxPageBytes;
        HttpResult result = HttpFetch(Network(), request);
        if (!result.ok) {
            throw TUpdateError(QStringLiteral("album picture %1: %2").arg(address, result.error));
        }
        pictures << std::move(result.body);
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
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const TBitmapPayload payload = ExtractBitmapPayload(pictures.at(i));
        if (!payload.ok) {
            throw TUpdateError(QStringLiteral("album picture %1: %2").arg(Parts.at(i), payload.error));
        }
        if (file.write(payload.piece) != payload.piece.size()) {
            throw TUpdateError(QStringLiteral("cannot write %1: %2").arg(TempFile, file.errorString()));
        }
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
    return true;
}
