#include "bytes/ByteReader.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

constexpr std::array<std::uint8_t, 8> kBytes = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0xFF, 0xFF};

TEST(ByteReader, EveryReadStaysInsideEvenWhenOffsetAndLengthWouldOverflow)
{
    const ByteReader reader(kBytes);
    constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
    const struct
    {
        std::uint64_t offset;
        std::uint64_t length;
        bool fits;
    } cases[] = {
        {0, 8, true},  {8, 0, true},      {7, 1, true},      {7, 2, false},         {9, 0, false},
        {0, 9, false}, {1, kHuge, false}, {kHuge, 1, false}, {kHuge - 3, 8, false}, {4, kHuge - 3, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader.Fits(c.offset, c.length), c.fits) << c.offset << " + " << c.length;
        EXPECT_EQ(reader.BytesAt(c.offset, c.length).has_value(), c.fits) << c.offset << " + " << c.length;
        EXPECT_EQ(reader.SubAt(c.offset, c.length).has_value(), c.fits) << c.offset << " + " << c.length;
    }
    EXPECT_EQ(reader.U32At(4), 0xFFFFFFFEu);
    EXPECT_FALSE(reader.U32At(5));
    EXPECT_FALSE(reader.U16At(kHuge));
    EXPECT_FALSE(reader.UnsignedAt(0, 9));
    EXPECT_FALSE(reader.UnsignedAt(0, 0));
}

TEST(ByteReader, SequentialReadsMoveOnlyWhenTheyFit)
{
    ByteReader reader(kBytes.data(), kBytes.size());
    EXPECT_EQ(reader.U16(), 0x0201);
    EXPECT_EQ(reader.U8(), 0x03);
    EXPECT_FALSE(reader.U64());
    EXPECT_EQ(reader.Offset(), 3u);
    EXPECT_EQ(reader.U8(), 0x04);
    EXPECT_EQ(reader.I32(), -2);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.U8());
    EXPECT_FALSE(reader.Skip(1));
    EXPECT_FALSE(reader.Seek(9));
    ASSERT_TRUE(reader.Seek(2));
    auto sub = reader.Sub(4);
    ASSERT_TRUE(sub);
    EXPECT_EQ(reader.Offset(), 6u);
    EXPECT_EQ(sub->Size(), 4u);
    EXPECT_EQ(sub->U32(), 0xFFFE0403u);
    EXPECT_FALSE(reader.Sub(3));
    EXPECT_EQ(reader.Offset(), 6u);
}

TEST(ByteReader, BigEndianReadersKeepTheirOrderInSubReaders)
{
    const ByteReader reader(kBytes, ByteReader::Order::Big);
    EXPECT_EQ(reader.U16At(0), 0x0102);
    EXPECT_EQ(reader.UnsignedAt(1, 3), 0x020304u);
    const auto sub = reader.SubAt(4, 4);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->ByteOrder(), ByteReader::Order::Big);
    EXPECT_EQ(sub->U32At(0), 0xFEFFFFFFu);
    ByteReader sequential(kBytes, ByteReader::Order::Big);
    EXPECT_EQ(sequential.U64(), 0x01020304FEFFFFFFull);
}

} // namespace
