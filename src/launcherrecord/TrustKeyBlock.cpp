#include "launcherrecord/TrustKeyBlock.h"

#include "bytes/ByteReader.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::uint8_t kVersion = 1;
constexpr std::string_view kMagic = "VrnTrust";
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kFooterSize = 4 + kMagic.size();
// 4 + 2 × 32 + 12 = 80 bytes; a block with one key takes 48.
constexpr std::size_t kLargestBlock = kHeaderSize + kMaxTrustKeys * kEd25519KeySize + kFooterSize;

std::size_t BlockSize(std::size_t keyCount)
{
    return kHeaderSize + keyCount * kEd25519KeySize + kFooterSize;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

TrustKeys Damaged(std::string error)
{
    TrustKeys result;
    result.state = TrustKeysState::Damaged;
    result.error = "the trust key block is damaged: " + std::move(error);
    return result;
}

} // namespace

std::vector<std::uint8_t> EncodeTrustKeyBlock(std::span<const Ed25519PublicKey> keys)
{
    if (keys.empty() || keys.size() > kMaxTrustKeys) {
        throw std::invalid_argument("a packed copy carries one or two trust keys");
    }
    if (keys.size() == 2 && keys[0] == keys[1]) {
        throw std::invalid_argument("the same trust key is given twice");
    }
    std::vector<std::uint8_t> block = {kVersion, static_cast<std::uint8_t>(keys.size()), 0, 0};
    for (const Ed25519PublicKey& key : keys) {
        block.insert(block.end(), key.begin(), key.end());
    }
    PutU32(block, static_cast<std::uint32_t>(BlockSize(keys.size())));
    block.insert(block.end(), kMagic.begin(), kMagic.end());
    return block;
}

TrustKeys DecodeTrustKeyBlock(std::span<const std::uint8_t> before, std::uint64_t launcherSize)
{
    // The first comparison keeps the subtraction from wrapping. Too little room for a footer means
    // no block, not a damaged one.
    if (launcherSize > before.size() || before.size() - launcherSize < kFooterSize) {
        return {};
    }
    const auto appended = before.subspan(static_cast<std::size_t>(launcherSize));
    ByteReader footer(appended.last(kFooterSize));
    const std::uint32_t size = *footer.U32();
    const auto magic = *footer.Bytes(kMagic.size());
    if (!std::equal(magic.begin(), magic.end(), kMagic.begin())) {
        return {};
    }
    // These limits must hold before the size is used, since taking more bytes than the span has is
    // undefined. A size beyond the appended bytes would reach into the launcher.
    if (size > kLargestBlock || size < BlockSize(1) || size > appended.size()) {
        return Damaged("it claims " + std::to_string(size) + " bytes");
    }
    const auto bytes = appended.last(size);
    ByteReader reader(bytes);
    const std::uint8_t version = *reader.U8();
    const std::uint8_t count = *reader.U8();
    const std::uint16_t reserved = *reader.U16();
    if (version != kVersion) {
        return Damaged("version " + std::to_string(version) + " is not one this launcher reads");
    }
    // Tying the count to the size refuses, for example, one key in 80 bytes, and guarantees that
    // the key reads below stay inside the block.
    if (count < 1 || count > kMaxTrustKeys || BlockSize(count) != size || reserved != 0) {
        return Damaged("it holds " + std::to_string(count) + " key(s) in " + std::to_string(size) + " bytes");
    }
    TrustKeys result;
    result.state = TrustKeysState::Found;
    for (std::uint8_t i = 0; i < count; ++i) {
        const auto key = *reader.Bytes(kEd25519KeySize);
        result.keys.emplace_back();
        std::copy(key.begin(), key.end(), result.keys.back().begin());
    }
    // This offset counts from the start of the given bytes; ReadTrustKeys adds where they begin in
    // the file.
    result.blockOffset = before.size() - size;
    return result;
}

TrustKeys ReadTrustKeys(const ByteSource& file, const EmbeddedRecord& embedded)
{
    // A launcher size beyond the record's offset would wrap the subtraction below, so it counts as
    // no keys.
    if (!embedded.record || !embedded.tail || embedded.tail->FileSize > embedded.recordOffset) {
        return {};
    }
    // Only the bytes a block can take are read: the launcher part before them is never looked at.
    const std::uint64_t window =
        std::min<std::uint64_t>(embedded.recordOffset - embedded.tail->FileSize, kLargestBlock);
    // With a 5000-byte launcher and the record at 5348, the window is 80 bytes from 5268. A
    // one-key block is found 32 bytes into it, at file offset 5300.
    const std::uint64_t start = embedded.recordOffset - window;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(window));
    if (!file.ReadAt(start, bytes)) {
        return Damaged("the bytes before the configuration record cannot be read");
    }
    // The window already starts at or after the launcher's end, so no launcher bytes remain to be
    // excluded.
    TrustKeys keys = DecodeTrustKeyBlock(bytes, 0);
    if (keys.state == TrustKeysState::Found) {
        keys.blockOffset += start;
    }
    return keys;
}
