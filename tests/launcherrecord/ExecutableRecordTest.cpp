/*
 * Checks the byte layout, the two cipher layers and the packing of the record that is appended to
 * an executable. The path runs from a structure to a plain record, through an inner and then an
 * outer cipher, to a packed copy that ends in an eight-byte tail; reading goes the other way.
 * Tables of literal offsets drive the loops in both directions, so a layout mistake shared by
 * encoder and decoder still shows, which a round trip alone would miss. Other cases feed in
 * overlong texts, bad length bytes, control characters and wrong sizes.
 */
#include "launcherrecord/ExecutableRecord.h"

#include "deployment/DeploymentSettings.h"
#include "support/KeyTextCipher.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The record layout, written down independently of the codec's own table.
struct TextSlot
{
    std::string AExecutableStructure::*field;
    // Position of the length byte; the text itself starts one byte later.
    size_t offset;
    // Counted in encoded bytes, not characters, and at most 255 because a single byte holds the
    // length.
    size_t capacity;
};
// Each text takes 1 + capacity bytes: sTitle at 101 ends before 101 + 1 + 100 = 202, where
// ServerListURL begins. ServerListURL3 ends before 970, and two alignment bytes bring the numbers
// to 972. Moving one entry therefore moves those after it, along with the literal offsets used in
// the tests below.
const TextSlot kTextSlots[] = {
    {&AExecutableStructure::sTitle, 101, 100},          {&AExecutableStructure::ServerListURL, 202, 255},
    {&AExecutableStructure::ServerListURL2, 458, 255},  {&AExecutableStructure::ServerListURL3, 714, 255},
    {&AExecutableStructure::sAppName, 980, 20},         {&AExecutableStructure::sHomePage, 1001, 100},
    {&AExecutableStructure::sConfigAddress, 1102, 100}, {&AExecutableStructure::sGameAddress, 1203, 100},
    {&AExecutableStructure::sSignKey, 1304, 100},
};
struct NumberSlot
{
    std::int32_t AExecutableStructure::*field;
    size_t offset;
};
const NumberSlot kNumberSlots[] = {
    {&AExecutableStructure::nSkinSize, 972},
    {&AExecutableStructure::nSkinOffset, 976},
    {&AExecutableStructure::nGMNum, 1408},
    {&AExecutableStructure::nGMChannel, 1412},
};

// Writes the length byte and then the text, leaving the rest of the field as it was. Nothing is
// bounded here: the caller keeps the text within its slot, and a size above 255 would be cut to
// its low byte.
void PokeText(Bytes& plain, size_t offset, std::string_view ansi)
{
    plain[offset] = static_cast<std::uint8_t>(ansi.size());
    std::copy(ansi.begin(), ansi.end(), plain.begin() + static_cast<std::ptrdiff_t>(offset) + 1);
}

// Stores the lowest byte first whatever the host's byte order: 0x78563412 becomes 12 34 56 78.
void PokeI32(Bytes& plain, size_t offset, std::uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) {
        plain[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Every field at its full capacity, each with its own letter, so that a shifted offset shows.
AExecutableStructure FullRecord()
{
    AExecutableStructure record;
    char letter = 'A';
    for (const auto& slot : kTextSlots) {
        record.*slot.field = std::string(slot.capacity, letter++);
    }
    // The numbers probe different mistakes: 0x01020304 has four distinct bytes and so exposes a
    // wrong byte order, -2 a lost sign, and 2147483647 is the largest value the field can hold.
    record.nSkinSize = 123456;
    record.nSkinOffset = 0x01020304;
    record.nGMNum = -2;
    record.nGMChannel = 2147483647;
    return record;
}

TEST(ExecutableRecord, DecodesFieldsFromTheirOffsets)
{
    Bytes plain(kPlainRecordSize, 0xEE); // undefined bytes past each length must not leak in
    char letter = 'a';
    for (const auto& slot : kTextSlots) {
        PokeText(plain, slot.offset, std::string(slot.capacity, letter++));
    }
    PokeI32(plain, 972, 4096);
    PokeI32(plain, 976, 0x78563412);
    // All bits set must come back as -1, since the field is signed.
    PokeI32(plain, 1408, 0xFFFFFFFF);
    PokeI32(plain, 1412, 7);
    const auto record = DecodeExecutableRecord(plain);
    ASSERT_TRUE(record.has_value());
    letter = 'a';
    for (const auto& slot : kTextSlots) {
        EXPECT_EQ((*record).*slot.field, std::string(slot.capacity, letter++)) << slot.offset;
    }
    EXPECT_EQ(record->nSkinSize, 4096);
    EXPECT_EQ(record->nSkinOffset, 0x78563412);
    EXPECT_EQ(record->nGMNum, -1);
    EXPECT_EQ(record->nGMChannel, 7);
    // The reserved bytes 0 to 100 and the alignment bytes still hold 0xEE here, and the check must
    // not object to them.
    EXPECT_FALSE(CheckExecutableRecord(plain).has_value());
}

TEST(ExecutableRecord, EncodesFullCapacityTextsAndNumbersInPlace)
{
    const AExecutableStructure record = FullRecord();
    const Bytes plain = EncodeExecutableRecord(record);
    ASSERT_EQ(plain.size(), kPlainRecordSize);
    for (const auto& slot : kTextSlots) {
        // An assertion rather than an expectation, so a wrong length stops the test before the
        // text is compared.
        ASSERT_EQ(plain[slot.offset], slot.capacity) << slot.offset;
        const std::string stored(plain.begin() + static_cast<std::ptrdiff_t>(slot.offset) + 1,
                                 plain.begin() + static_cast<std::ptrdiff_t>(slot.offset + 1 + slot.capacity));
        EXPECT_EQ(stored, record.*slot.field);
    }
    for (const auto& slot : kNumberSlots) {
        // The top byte is widened to unsigned before its shift; as a promoted int, a byte of 0x80
        // or more, as in the encoding of -2, would be shifted into the sign bit.
        const std::uint32_t stored = plain[slot.offset] | plain[slot.offset + 1] << 8 | plain[slot.offset + 2] << 16 |
                                     static_cast<std::uint32_t>(plain[slot.offset + 3]) << 24;
        EXPECT_EQ(static_cast<std::int32_t>(stored), record.*slot.field) << slot.offset;
    }
    // The reserved text and the alignment bytes are zeros.
    for (const size_t zero : {size_t{0}, size_t{100}, size_t{970}, size_t{971}, size_t{1405}, size_t{1407}}) {
        EXPECT_EQ(plain[zero], 0) << zero;
    }
    EXPECT_EQ(DecodeExecutableRecord(plain), record);
}

TEST(ExecutableRecord, TextsTravelInTheAnsiCodePage)
{
    AExecutableStructure record;
    record.sTitle = "演示服";
    record.sAppName = "游游游游游游游游游游"; // 10 characters, 20 bytes
    const Bytes plain = EncodeExecutableRecord(record);
    // Three characters give a length of 6, because each takes two bytes in the code page, while
    // the structure keeps them as the source file's own text.
    EXPECT_EQ(plain[101], 6);
    EXPECT_EQ(Bytes(plain.begin() + 102, plain.begin() + 108), (Bytes{0xD1, 0xDD, 0xCA, 0xBE, 0xB7, 0xFE}));
    // Exactly 20 bytes fill sAppName, so the limit is inclusive; one more byte is refused in the
    // next test.
    EXPECT_EQ(plain[980], 20);
    EXPECT_EQ(DecodeExecutableRecord(plain)->sTitle, "演示服");
    EXPECT_EQ(DecodeExecutableRecord(plain)->sAppName, record.sAppName);
}

TEST(ExecutableRecord, TextsLongerThanTheirFieldAreRefusedByName)
{
    const struct
    {
        std::string AExecutableStructure::*field;
        std::string value;
        std::string name;
    } cases[] = {
        {&AExecutableStructure::sTitle, std::string(101, 'x'), "sTitle"},
        {&AExecutableStructure::ServerListURL3, std::string(256, 'x'), "ServerListURL3"},
        {&AExecutableStructure::sAppName, "游游游游游游游游游游x", "sAppName"}, // 21 bytes in GBK
        {&AExecutableStructure::sSignKey, std::string(101, 'k'), "sSignKey"},
    };
    for (const auto& c : cases) {
        // A new record for each case leaves only one text too long, so the name in the message can
        // come from no other field.
        AExecutableStructure record;
        record.*c.field = c.value;
        try {
            EncodeExecutableRecord(record);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::length_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.name), std::string::npos) << error.what();
        }
    }
}

// Decoding and checking differ on purpose here: the decoder still returns a record, with each text
// cut to its capacity, while the check reports a problem.
TEST(ExecutableRecord, ALengthByteBeyondTheCapacityIsClampedAndFlagged)
{
    Bytes plain(kPlainRecordSize, 'z');
    for (const auto& slot : kTextSlots) {
        // The filler 'z' is 122, itself above the 100-byte capacities, so without these zeros
        // fields other than the three set below would have bad lengths too.
        plain[slot.offset] = 0;
    }
    plain[101] = 200;  // sTitle, capacity 100
    plain[980] = 255;  // sAppName, capacity 20
    plain[1304] = 255; // sSignKey, the last text: 255 would run past the record's end
    const auto record = DecodeExecutableRecord(plain);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->sTitle.size(), 100u);
    EXPECT_EQ(record->sAppName, std::string(20, 'z'));
    EXPECT_EQ(record->sSignKey.size(), 100u);
    const auto problem = CheckExecutableRecord(plain);
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("sTitle"), std::string::npos);
}

TEST(ExecutableRecord, ImplausibleBytesAreNamed)
{
    const Bytes good = EncodeExecutableRecord(FullRecord());
    EXPECT_FALSE(CheckExecutableRecord(good).has_value());
    Bytes control = good;
    // The length byte is at 1001, so this replaces the fifth character of sHomePage.
    control[1001 + 5] = '\n';
    ASSERT_TRUE(CheckExecutableRecord(control).has_value());
    EXPECT_NE(CheckExecutableRecord(control)->find("sHomePage"), std::string::npos);
    // One byte short is enough: the check reports a problem and the decoder returns nothing.
    EXPECT_TRUE(CheckExecutableRecord(Bytes(kPlainRecordSize - 1, 0)).has_value());
    EXPECT_FALSE(DecodeExecutableRecord(Bytes(kPlainRecordSize - 1, 0)).has_value());
}

TEST(ExecutableRecord, EnciphersInnerThenOuterIntoTwoLayers)
{
    const Bytes plain = EncodeExecutableRecord(FullRecord());
    const Bytes enciphered = EncipherExecutableRecord(plain);
    ASSERT_EQ(enciphered.size(), kEncipheredRecordSize);
    EXPECT_EQ(DecipherExecutableRecord(enciphered), plain);
    // The outer layer comes off first, with the outer key text.
    const Bytes inner = DecipherBytes(enciphered, deployment::kOuterKeyText);
    EXPECT_EQ(inner.size(), 1424u);
    EXPECT_EQ(DecipherBytes(inner, deployment::kInnerKeyText), plain);
    // Taking the layers off in the wrong order must not give the plain record, which pins the
    // order of the two keys.
    EXPECT_NE(DecipherBytes(DecipherBytes(enciphered, deployment::kInnerKeyText), deployment::kOuterKeyText), plain);
    // A fresh initialisation block every time.
    EXPECT_NE(EncipherExecutableRecord(plain), enciphered);
    EXPECT_THROW(EncipherExecutableRecord(Bytes(100, 0)), std::invalid_argument);
}

TEST(ExecutableRecord, TailRecordIsTwoLittleEndianWords)
{
    const auto bytes = EncodeTailRecord({0x01020304, kTailRecordFlag});
    // The second word is 99,999,999, or 0x05F5E0FF, stored lowest byte first like the size.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{0x04, 0x03, 0x02, 0x01, 0xFF, 0xE0, 0xF5, 0x05}));
    const auto tail = DecodeTailRecord(bytes);
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(tail->FileSize, 0x01020304u);
    EXPECT_EQ(tail->Flag, 99'999'999u);
    EXPECT_FALSE(DecodeTailRecord(Bytes(7, 0)).has_value());
}

TEST(ExecutableRecord, PackedCopyEndsWithSkinRecordAndTail)
{
    const Bytes original(5000, 0x11);
    // Runs once with a skin and once without, as the offset rule differs between the two.
    for (const Bytes& skin : {Bytes(777, 0x22), Bytes{}}) {
        AExecutableStructure record;
        record.sTitle = "演示服";
        record.nSkinSize = 99; // set by the packing, whatever the caller said
        record.nSkinOffset = 99;
        const Bytes packed = PackExecutable(original, skin, record);
        // The 1440 bytes are the enciphered record of 1432 and the tail of 8. With the 777-byte
        // skin the copy has 5000 + 777 + 1440 = 7217 bytes, the record starting at 5777 and the
        // tail at 7209.
        ASSERT_EQ(packed.size(), original.size() + skin.size() + 1440);
        EXPECT_TRUE(std::equal(original.begin(), original.end(), packed.begin()));
        EXPECT_TRUE(std::equal(skin.begin(), skin.end(), packed.begin() + 5000));
        const auto tail = DecodeTailRecord(std::span(packed).last(8));
        // The tail holds the size of the original executable, not of the packed copy, so it also
        // marks where the skin begins.
        EXPECT_EQ(tail->FileSize, 5000u);
        EXPECT_EQ(tail->Flag, kTailRecordFlag);
        const auto decoded =
            DecodeExecutableRecord(DecipherExecutableRecord(std::span(packed).subspan(packed.size() - 1440, 1432)));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->sTitle, "演示服");
        EXPECT_EQ(decoded->nSkinSize, static_cast<std::int32_t>(skin.size()));
        // An empty skin is recorded with offset 0, not with the place where it would have started.
        EXPECT_EQ(decoded->nSkinOffset, skin.empty() ? 0 : 5000);
    }
}

} // namespace
