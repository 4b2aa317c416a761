#include "skinformat/PictureData.h"

#include "bytes/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

bool HasLengthPrefix(ImageFormat format)
{
    return format == ImageFormat::Bmp || format == ImageFormat::Jpeg;
}

bool IsClassNameChar(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// An image at `offset`, either directly or behind a 32-bit length that fits the data.
std::optional<PictureImage> ImageAt(std::span<const std::uint8_t> data, size_t offset)
{
    // An offset equal to the size gets through and gives an empty rest, which then fails both the
    // signature test and the length read.
    if (offset > data.size()) {
        return std::nullopt;
    }
    auto rest = data.subspan(offset);
    // The bare form comes first, and its size runs to the end of the data, so bytes trailing the
    // image are counted in.
    if (auto format = DetectImageFormat(rest); format != ImageFormat::Unknown) {
        return PictureImage{format, {}, offset, rest.size()};
    }
    ByteReader reader(rest);
    auto length = reader.U32();
    // The length may be smaller than what is left; the bytes behind the stated length are then not
    // part of the image.
    if (!length || *length > reader.Remaining()) {
        return std::nullopt;
    }
    auto image = rest.subspan(4, *length);
    if (auto format = DetectImageFormat(image); format != ImageFormat::Unknown) {
        return PictureImage{format, {}, offset + 4, image.size()};
    }
    return std::nullopt;
}

} // namespace

ImageFormat DetectImageFormat(std::span<const std::uint8_t> bytes)
{
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) {
        return ImageFormat::Png;
    }
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) {
        return ImageFormat::Gif;
    }
    if (StartsWith(bytes, "\xFF\xD8\xFF")) {
        return ImageFormat::Jpeg;
    }
    // "BM" alone is too weak: the file header's size field follows, and its pixel offset lies inside.
    if (StartsWith(bytes, "BM") && bytes.size() >= 14) {
        ByteReader reader(bytes.subspan(10));
        auto pixelOffset = reader.U32();
        // The BMP file header takes 14 bytes, so pixels cannot start before that. The pixel offset
        // itself sits at bytes 10 to 13, which the size test above guarantees to exist.
        if (pixelOffset && *pixelOffset >= 14 && *pixelOffset <= bytes.size()) {
            return ImageFormat::Bmp;
        }
    }
    return ImageFormat::Unknown;
}

std::string_view ImageFormatExtension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        return "png";
    case ImageFormat::Bmp:
        return "bmp";
    case ImageFormat::Gif:
        return "gif";
    case ImageFormat::Jpeg:
        return "jpg";
    case ImageFormat::Unknown:
        break;
    }
    return {};
}

std::string_view ImageFormatClassName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        return "TPngImage";
    case ImageFormat::Bmp:
        return "TBitmap";
    case ImageFormat::Gif:
        return "TGIFImage";
    case ImageFormat::Jpeg:
        return "TJPEGImage";
    case ImageFormat::Unknown:
        break;
    }
    return {};
}

std::optional<PictureImage> LocatePictureImage(std::span<const std::uint8_t> data)
{
    if (auto image = ImageAt(data, 0)) {
        return image;
    }
    if (data.empty()) {
        return std::nullopt;
    }
    size_t nameLength = data[0];
    // The length byte and the name must both fit: "TPngImage" has length 9 and needs at least 10
    // bytes of data. Without the last test the subspan below could run past the end.
    if (nameLength == 0 || nameLength > 63 || nameLength >= data.size()) {
        return std::nullopt;
    }
    auto name = data.subspan(1, nameLength);
    if (!std::all_of(name.begin(), name.end(), IsClassNameChar)) {
        return std::nullopt;
    }
    auto image = ImageAt(data, 1 + nameLength);
    if (image) {
        // The name is filled in only on this path, so an image found at the very start leaves it
        // empty.
        image->className.assign(name.begin(), name.end());
    }
    return image;
}

std::vector<std::uint8_t> MakePictureData(std::span<const std::uint8_t> imageFile)
{
    auto format = DetectImageFormat(imageFile);
    if (format == ImageFormat::Unknown) {
        throw std::invalid_argument("not a PNG, BMP, GIF or JPEG image");
    }
    // Keeps the length within the positive range of a signed 32-bit number, so the cast to 32 bits
    // below loses nothing.
    if (imageFile.size() > 0x7FFFFFFF) {
        throw std::invalid_argument("image file too large");
    }
    auto className = ImageFormatClassName(format);
    std::vector<std::uint8_t> data;
    data.reserve(1 + className.size() + 4 + imageFile.size());
    data.push_back(static_cast<std::uint8_t>(className.size()));
    data.insert(data.end(), className.begin(), className.end());
    if (HasLengthPrefix(format)) {
        auto length = static_cast<std::uint32_t>(imageFile.size());
        for (int i = 0; i < 4; ++i) {
            // Low byte first, the order ByteReader::U32 reads back: a length of 0x1234 is stored
            // as 34 12 00 00.
            data.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
        }
    }
    data.insert(data.end(), imageFile.begin(), imageFile.end());
    return data;
}
