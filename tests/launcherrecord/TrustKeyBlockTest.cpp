/*
 * Checks how Ed25519 public keys are packed into an executable copy and read back from it.
 * PackExecutable builds the copies, and KeysOf walks them as a reader would: certificate
 * adjustment first, then the embedded record, then the key block, whose place follows from that
 * record. Three outcomes are kept apart: no block, a readable block with its keys, and a damaged
 * block that yields no keys. The last test leaves out the packing and changes single bytes of an
 * encoded block, so its offsets depend on the block's layout.
 */
#include "launcherrecord/TrustKeyBlock.h"

#include "common/PeImage.h"
#include "launcherrecord/CertificateAdjustment.h"
#include "launcherrecord/EmbeddedRecord.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte i is seed + 13 * i modulo 256: Key(1) starts with 1, 14, 27 and has wrapped to 5 at byte
// 20. Keys of different seeds differ in every byte.
Ed25519PublicKey Key(std::uint8_t seed)
{
    Ed25519PublicKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(seed + 13 * i);
    }
    return key;
}

// Sets just the two texts; the skin's offset and size are filled in by PackExecutable.
AExecutableStructure Record()
{
    AExecutableStructure record;
    record.sTitle = "演示服";
    record.ServerListURL = "https://operator.example/mod.json";
    return record;
}

// The keys of a copy as the launcher finds them: the record through the certificate adjustment, then the block.
TrustKeys KeysOf(const Bytes& file, EmbeddedRecord* embeddedOut = nullptr)
{
    const MemoryByteSource source(file);
    const EmbeddedRecord embedded = ReadEmbeddedRecord(source, GetCertificateAdjustment(source));
    EXPECT_TRUE(embedded.record.has_value()) << embedded.error;
    if (embeddedOut != nullptr) {
        *embeddedOut = embedded;
    }
    return ReadTrustKeys(source, embedded);
}

TEST(TrustKeyBlock, ACopyWithoutKeysIsTheCopyItAlwaysWasAndCarriesNone)
{
    const Bytes original(5000, 0x11);
    const Bytes skin(700, 0x22);
    const Bytes packed = PackExecutable(original, skin, Record(), {});
    // [launcher][skin][record][tail]: nothing between the skin and the record.
    ASSERT_EQ(packed.size(), original.size() + skin.size() + 1440);
    EXPECT_TRUE(std::equal(skin.begin(), skin.end(), packed.begin() + 5000));
    // The record starts at 5000 + 700 = 5700 and takes 1432 of the last 1440 bytes; the remaining
    // 8 are the tail.
    const auto record = DecodeExecutableRecord(DecipherExecutableRecord(std::span(packed).subspan(5700, 1432)));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->sTitle, "演示服");
    EXPECT_EQ(record->nSkinSize, 700);
    const TrustKeys keys = KeysOf(packed);
    EXPECT_EQ(keys.state, TrustKeysState::None);
    EXPECT_TRUE(keys.keys.empty());
}

TEST(TrustKeyBlock, KeysLieBeforeTheRecordWhereOldReadersNeverLook)
{
    const Bytes original(5000, 0x11);
    for (const Bytes& skin : {Bytes(700, 0x22), Bytes{}}) {
        for (const std::vector<Ed25519PublicKey>& keys :
             {std::vector<Ed25519PublicKey>{Key(1)}, std::vector<Ed25519PublicKey>{Key(1), Key(2)}}) {
            SCOPED_TRACE(std::to_string(skin.size()) + " skin bytes, " + std::to_string(keys.size()) + " key(s)");
            const Bytes packed = PackExecutable(original, skin, Record(), keys);
            const Bytes withoutKeys = PackExecutable(original, skin, Record());
            // One key makes a block of 48 bytes, two make 80.
            const std::size_t blockSize = 16 + 32 * keys.size();
            ASSERT_EQ(packed.size(), withoutKeys.size() + blockSize);
            // The launcher part and the skin are where they were, the tail ends the file as before (the record
            // differs only by its random initialisation blocks).
            EXPECT_TRUE(std::equal(packed.begin(), packed.begin() + 5000 + static_cast<std::ptrdiff_t>(skin.size()),
                                   withoutKeys.begin()));
            // The tail is the same with and without keys, so it gives a reader no hint of the
            // block.
            EXPECT_TRUE(std::equal(packed.end() - 8, packed.end(), withoutKeys.end() - 8));

            EmbeddedRecord embedded;
            const TrustKeys found = KeysOf(packed, &embedded);
            EXPECT_EQ(embedded.record->sTitle, "演示服");
            EXPECT_EQ(embedded.record->nSkinOffset, skin.empty() ? 0 : 5000);
            EXPECT_EQ(embedded.record->nSkinSize, static_cast<std::int32_t>(skin.size()));
            ASSERT_EQ(found.state, TrustKeysState::Found) << found.error;
            EXPECT_EQ(found.keys, keys);
            // The block follows the skin directly: at 5700 after the 700-byte skin, at 5000
            // without one.
            EXPECT_EQ(found.blockOffset, 5000 + skin.size());
        }
    }
}

// A Windows copy is signed after packing: its certificate table follows the tail record, and the record is
// found through the certificate adjustment; the keys must be found the same way.
TEST(TrustKeyBlock, KeysSurviveSigningOfAWindowsCopy)
{
    const Bytes packed = PackExecutable(peimage::PeImage(256, true), Bytes(300, 0x44), Record(), {{Key(7), Key(9)}});
    for (const std::size_t alignment : {0u, 5u, 95u}) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        const TrustKeys found = KeysOf(peimage::Signed(packed, 256, true, alignment, 2048));
        ASSERT_EQ(found.state, TrustKeysState::Found) << found.error;
        // The order counts in this comparison: Key(7) was packed first and must come back first.
        EXPECT_EQ(found.keys, (std::vector<Ed25519PublicKey>{Key(7), Key(9)}));
    }
}

TEST(TrustKeyBlock, EncodingRefusesCountsOtherThanOneOrTwoAndRepeatedKeys)
{
    // An empty list is an error here, though PackExecutable accepts one and then writes no block.
    EXPECT_THROW(EncodeTrustKeyBlock({}), std::invalid_argument);
    const std::vector<Ed25519PublicKey> three = {Key(1), Key(2), Key(3)};
    EXPECT_THROW(EncodeTrustKeyBlock(three), std::invalid_argument);
    const std::vector<Ed25519PublicKey> twice = {Key(4), Key(4)};
    EXPECT_THROW(EncodeTrustKeyBlock(twice), std::invalid_argument);
}

TEST(TrustKeyBlock, ABlockThatCannotBeReadIsDamagedNotAbsent)
{
    const std::vector<Ed25519PublicKey> keys = {Key(1), Key(2)};
    const Bytes good = EncodeTrustKeyBlock(keys);
    // The offsets below rely on these 80 bytes: the version at 0, the key count at 1, reserved
    // bytes from 2, the size at 68 and the mark at the end.
    ASSERT_EQ(good.size(), 80u);
    const Bytes launcher(100, 0x7F);
    // Puts 100 launcher bytes before the block, so the block ends the buffer and may begin at 100
    // at the earliest.
    const auto withLauncher = [&launcher](Bytes block) {
        block.insert(block.begin(), launcher.begin(), launcher.end());
        return block;
    };
    const struct
    {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    } damages[] = {
        {"a version this launcher does not know", 0, 2},
        {"no key", 1, 0},
        {"one key in a block of two", 1, 1},
        {"three keys", 1, 3},
        {"reserved bytes in use", 2, 1},
        {"a size beyond the largest block", 68, 200},
        {"a size below the smallest block", 68, 8},
    };
    for (const auto& damage : damages) {
        Bytes block = good;
        // One byte changes in a fresh copy while the closing mark stays whole, so the decoder
        // recognises a block and has to refuse its contents.
        block[damage.offset] = damage.value;
        const TrustKeys read = DecodeTrustKeyBlock(withLauncher(block), launcher.size());
        EXPECT_EQ(read.state, TrustKeysState::Damaged) << damage.what;
        EXPECT_TRUE(read.keys.empty()) << damage.what;
        EXPECT_NE(read.error.find("damaged"), std::string::npos) << damage.what;
    }
    // A block that would reach into the launcher part.
    const Bytes truncated(good.begin() + 10, good.end());
    // The 70 bytes left of the block end at 170, so a block of 80 would begin at 90, ten bytes
    // inside the launcher part.
    EXPECT_EQ(DecodeTrustKeyBlock(withLauncher(truncated), launcher.size()).state, TrustKeysState::Damaged);
    // Here the block is whole but begins at 0, while the launcher part is said to reach to 20.
    EXPECT_EQ(DecodeTrustKeyBlock(good, 20).state, TrustKeysState::Damaged);

    // Without the closing mark there is no block at all: a skin package or launcher bytes end there.
    Bytes unmarked = good;
    unmarked.back() ^= 1;
    EXPECT_EQ(DecodeTrustKeyBlock(withLauncher(unmarked), launcher.size()).state, TrustKeysState::None);
    // Five bytes cannot hold a block, which counts as none and not as damage.
    EXPECT_EQ(DecodeTrustKeyBlock(Bytes(5, 0), 0).state, TrustKeysState::None);
    EXPECT_EQ(DecodeTrustKeyBlock(withLauncher(good), launcher.size()).keys, keys);
}

} // namespace
