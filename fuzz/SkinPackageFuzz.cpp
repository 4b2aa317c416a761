// A skin package as it sits in the launcher's tail: deciphered with the skin key text and inflated,
// then read as a component stream.
#include "skinformat/ComponentStreamReader.h"
#include "skinformat/SkinPackage.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto stream = UnpackSkinPackage(std::span<const std::uint8_t>(data, size));
        ReadComponentStream(stream);
    } catch (const SkinPackageError&) {
    }
    return 0;
}
