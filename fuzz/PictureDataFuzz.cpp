// Picture property data of a component stream: the graphic class name and the image file behind it.
#include "skinformat/PictureData.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    DetectImageFormat(bytes);
    LocatePictureImage(bytes);
    return 0;
}
