/*
 * Pins down the byte layout of the fixed-size records exchanged with the clients and the coded
 * frames around them. Requests are compared with frames built by the fake client, and
 * notifications byte by byte.
 */
#include "game/MiniRecords.h"

#include "peers/FakeMicroClient.h"
#include "support/EDcode.h"

#include <gtest/gtest.h>

namespace {

TEST(MiniRecords, FrameLengthIsTheCodedLengthOfARecord)
{
    const TMiniRecordBytes zero{};
    EXPECT_EQ(EncodeBytes(std::span<const std::uint8_t>(zero)).size(), std::size_t{minirecord::kFrameLength});
}

TEST(MiniRecords, RequestsDecodeAsTheClientLaysThemOut)
{
    const QByteArray frame = TFakeMicroClient::RequestFrame(2, "Wav/12.wav", -7, 1);
    // The two extra bytes are the marks '#' and '!', which the slice below leaves out.
    ASSERT_EQ(frame.size(), minirecord::kFrameLength + 2);
    const auto record = DecodeMiniFrameBody(QByteArrayView(frame).sliced(1, minirecord::kFrameLength));
    ASSERT_TRUE(record);
    const TMiniRequest request = DecodeRequestRecord(*record);
    EXPECT_EQ(request.Kind, 2);
    EXPECT_EQ(request.Priority, 1);
    EXPECT_EQ(request.Name, QStringLiteral("Wav/12.wav"));
    EXPECT_EQ(request.ImageIndex, -7);
    EXPECT_EQ(MiniFrame(EncodeRequestRecord(request)), frame);
    EXPECT_FALSE(DecodeMiniFrameBody(QByteArrayView(frame).sliced(1, minirecord::kFrameLength - 1)));
}

TEST(MiniRecords, NamesAreShortTextsOfAtMost200Bytes)
{
    TMiniRecordBytes record{};
    // The length byte claims 255, but the name has 200 bytes, from 3 to 202. Without a cap, the
    // 'X' at 203 would end up in the name.
    record[2] = 255;
    std::fill(record.begin() + 3, record.begin() + 203, 'a');
    record[203] = 'X'; // the first byte of ImageIndex, not of the name
    EXPECT_EQ(DecodeRequestRecord(record).Name, QString(200, QLatin1Char('a')));

    // In the ANSI code page a Chinese character takes two bytes and is never cut in half.
    const QString chinese = QString(120, QChar(0x56FE));
    const TMiniRecordBytes encoded = EncodeNotificationRecord({kReloadNotice, chinese});
    EXPECT_EQ(encoded[4], 200);
    EXPECT_EQ(DecodeNotificationRecord(encoded).Text, QString(100, QChar(0x56FE)));
    const TMiniRecordBytes odd = EncodeNotificationRecord({1, QLatin1Char('a') + chinese});
    // One byte for the letter and 99 characters of two bytes make 199; another character would
    // need 201.
    EXPECT_EQ(odd[4], 199);
}

TEST(MiniRecords, NotificationLayout)
{
    const TMiniRecordBytes record = EncodeNotificationRecord({kReloadNotice, QStringLiteral("Data/Prguse.wzl")});
    // The code is stored lowest byte first, so 0x2716 starts with 0x16.
    EXPECT_EQ(record[0], 0x16);
    EXPECT_EQ(record[1], 0x27);
    EXPECT_EQ(record[2], 0);
    EXPECT_EQ(record[4], 15);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(record.data() + 5), 15), QByteArray("Data/Prguse.wzl"));
    // The text ends at 5 + 15 = 20, and everything after it must be zero.
    EXPECT_TRUE(std::all_of(record.begin() + 20, record.end(), [](std::uint8_t b) { return b == 0; }));
}

} // namespace
