// The operator keys of a packed copy: the block found from its end, right before the configuration record.
// The first byte says how many of the bytes that follow are the launcher part, which a block never enters.
#include "launcherrecord/TrustKeyBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> before(data + 1, size - 1);
    const TrustKeys keys = DecodeTrustKeyBlock(before, std::min<std::size_t>(data[0], before.size()));
    if (keys.state != TrustKeysState::Found) {
        return 0;
    }
    // What was read is a block the packer writes, byte for byte, where it was found.
    if (keys.keys.empty() || keys.keys.size() > kMaxTrustKeys || keys.blockOffset < data[0]) {
        std::abort();
    }
    if (keys.keys.size() == 1 || keys.keys[0] != keys.keys[1]) {
        const auto block = EncodeTrustKeyBlock(keys.keys);
        if (block.size() != before.size() - keys.blockOffset ||
            !std::equal(block.begin(), block.end(), before.begin() + static_cast<std::ptrdiff_t>(keys.blockOffset))) {
            std::abort();
        }
    }
    return 0;
}
