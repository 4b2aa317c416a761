#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Picture property data in component streams. The picture classes of the original window platform
// write the name of the graphic class as a short text and then the graphic in their own way: a PNG or
// GIF file as it is, a BMP or JPEG file behind a 32-bit length. Other writers leave out the class
// name or the length. Readers therefore look for the image file by its signature at each of those
// places; writers use the layout above.

enum class ImageFormat
{
    Unknown,
    Png,
    Bmp,
    Gif,
    Jpeg,
};

// The format of an image file by its first bytes.
ImageFormat DetectImageFormat(std::span<const std::uint8_t> bytes);

// "png", "bmp", "gif", "jpg"; empty for Unknown.
std::string_view ImageFormatExtension(ImageFormat format);

// The graphic class name written in front of a file of that format ("TPngImage", "TBitmap",
// "TGIFImage", "TJPEGImage").
std::string_view ImageFormatClassName(ImageFormat format);

struct PictureImage
{
    ImageFormat format = ImageFormat::Unknown;
    std::string className; // empty when the data has none
    size_t offset = 0;     // where the image file starts in the data
    size_t size = 0;       // its length (to the end of the data when no length is stored)
};

// Finds the image file inside picture data; nothing when no known image signature is found.
std::optional<PictureImage> LocatePictureImage(std::span<const std::uint8_t> data);

// The picture data the skin compiler stores for an image file. Throws std::invalid_argument when the
// file is not a PNG, BMP, GIF or JPEG image.
std::vector<std::uint8_t> MakePictureData(std::span<const std::uint8_t> imageFile);
