// A program file of the game folder: the version resource of a Windows program, read for its
// description and version.
#include "platform/PeVersionResource.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    platform::LooksLikeWindowsProgram(file);
    if (const auto strings = platform::ReadPeVersionStrings(file)) {
        strings->Find("FileDescription");
        strings->Find("FileVersion");
    }
    return 0;
}
