/*
 * Turns picture property data from a skin into an image file and its decoded first frame.
 * PictureFromValue sorts the value by type and hands binary data to DecodeSkinPicture, which finds
 * the image inside, copies its bytes out, checks the size given in the header and only then
 * decodes. Failure is an empty optional, which callers must tell apart from the null picture that
 * nil gives.
 */
#include "ui/SkinPicture.h"

#include "platform/DebugLog.h"

#include <QBuffer>
#include <QImageReader>

namespace {

std::optional<SkinPicture> Fail(QString* error, const QString& reason)
{
    if (error != nullptr) {
        *error = reason;
    }
    return std::nullopt;
}

} // namespace

std::optional<SkinPicture> DecodeSkinPicture(std::span<const std::uint8_t> data, QString* error)
{
    auto located = LocatePictureImage(data);
    if (!located) {
        return Fail(error, QStringLiteral("no PNG, BMP, GIF or JPEG image in the picture data"));
    }
    SkinPicture picture;
    picture.format = located->format;
    picture.file =
        QByteArray(reinterpret_cast<const char*>(data.data() + located->offset), static_cast<qsizetype>(located->size));
    QBuffer buffer(&picture.file);
    buffer.open(QIODevice::ReadOnly);
    // Qt's image readers take the usual file extensions ("jpg" included) as format names.
    const std::string_view format = ImageFormatExtension(located->format);
    QImageReader reader(&buffer, QByteArray(format.data(), static_cast<qsizetype>(format.size())));
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return Fail(error, QStringLiteral("unreadable image header"));
    }
    // Checked from the header, before read() allocates the pixels. Both limits count: 8192 x 2048
    // is exactly 16,777,216 pixels and passes, while 5000 x 4000 has short enough sides but
    // 20,000,000 pixels and is refused.
    if (size.width() > kMaxSkinPictureSide || size.height() > kMaxSkinPictureSide ||
        qint64{size.width()} * size.height() > kMaxSkinPicturePixels) {
        return Fail(error, QStringLiteral("image of %1 x %2 pixels is too large").arg(size.width()).arg(size.height()));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return Fail(error, QStringLiteral("image does not decode: %1").arg(reader.errorString()));
    }
    picture.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

std::optional<SkinPicture> PictureFromValue(const ComponentValue& value, const std::string& what)
{
    if (value.type == ValueType::Nil) {
        return SkinPicture{};
    }
    // A value of the wrong type returns without a log line; only failed decoding is logged.
    if (value.type != ValueType::Binary) {
        return std::nullopt;
    }
    QString error;
    auto picture = DecodeSkinPicture(std::get<std::vector<std::uint8_t>>(value.data), &error);
    if (!picture) {
        DebugLog(what + ": " + error.toStdString());
    }
    return picture;
}
