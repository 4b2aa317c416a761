// The binary component stream of a skin, after the package has been deciphered and inflated.
#include "skinformat/ComponentStreamReader.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadComponentStream(std::span<const std::uint8_t>(data, size));
    return 0;
}
