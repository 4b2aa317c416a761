// The text form of a skin as the skin compiler reads it. Files named in the text are answered with a
// small fixed picture, so the run never touches the disk.
#include "skinformat/ComponentText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// The smallest GIF: a picture file the text may name.
const std::vector<std::uint8_t> kPicture = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
                                            0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                            0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x3B};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TextParseOptions options;
    options.loadFile = [](const std::filesystem::path&) { return kPicture; };
    try {
        ParseComponentText(std::string_view(reinterpret_cast<const char*>(data), size), options);
    } catch (const ComponentTextError&) {
    }
    return 0;
}
