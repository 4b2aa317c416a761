// A skin package as it sits in the launcher's tail: deciphered with the skin key text, inflated under its
// size cap, then read as a component stream. Deciphering turns any bytes into other bytes of the same
// length, so the target starts after it, at the compressed stream: the same states of the inflater and
// the reader are reached without the key schedule on every input.
#include "skinformat/ComponentStreamReader.h"
#include "skinformat/SkinPackage.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// The launcher inflates up to kMaxSkinStreamSize (256 MiB). Inputs that inflate to many megabytes kept the
// run in the inflater, at a few hundred inputs a second; the cap is checked the same way at any size, so
// the target uses 1 MiB.
constexpr std::size_t kFuzzStreamCap = std::size_t{1} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto stream = InflateZlib(std::span<const std::uint8_t>(data, size), kFuzzStreamCap);
        ReadComponentStream(stream);
    } catch (const SkinPackageError&) {
    }
    return 0;
}
