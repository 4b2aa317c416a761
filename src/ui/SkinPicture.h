#pragma once

#include "skinformat/ComponentTree.h"
#include "skinformat/PictureData.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// A picture from a skin: the image file found in the picture property data (PNG, BMP, GIF or JPEG,
// whatever picture class wrote it) and its decoded first frame.
struct SkinPicture
{
    ImageFormat format = ImageFormat::Unknown;
    QByteArray file; // the image file itself (GIF animation reads it again)
    QImage image;    // ARGB32 premultiplied, alpha kept

    bool IsNull() const { return image.isNull(); }
};

// Pictures larger than this are refused, so that a skin cannot make the launcher allocate gigabytes.
inline constexpr int kMaxSkinPictureSide = 8192;
inline constexpr qint64 kMaxSkinPicturePixels = qint64{4096} * 4096;

// Decodes picture property data; nothing (with the reason in `error`) when no image is found, it does
// not decode, or it is too large.
std::optional<SkinPicture> DecodeSkinPicture(std::span<const std::uint8_t> data, QString* error = nullptr);

// The value of a picture property: nil clears the picture (an empty SkinPicture), binary data is
// decoded. Nothing when the value is of another type or does not decode; a decoding failure is logged
// with `what` naming the property.
std::optional<SkinPicture> PictureFromValue(const ComponentValue& value, const std::string& what);
