#include "game/MiniChannelFixture.h"
#include "platform/PortProbe.h"

#include <QRegularExpression>

namespace {

TEST_F(MiniChannelTest, ListensOnItsOwnLoopbackAddressFromPort10000)
{
    EXPECT_TRUE(manager->IsListening());
    EXPECT_GE(manager->Port(), 10000);
    EXPECT_TRUE(platform::IsPortInUse(manager->Port()));
    // A second channel takes the next free port.
    TDownLoaderManager second(TDownLoaderOptions{.processingThread = false, .normalWorkers = 0, .priorityWorkers = 0});
    ASSERT_TRUE(second.StartListening());
    EXPECT_GT(second.Port(), manager->Port());
    EXPECT_EQ(TDownLoaderManager().Port(), 0);
}

TEST_F(MiniChannelTest, ClientBitsAreTheLowestFreeAndThe33rdGetsNone)
{
    TFakeMicroClient& first = Connect();
    Connect();
    EXPECT_EQ(manager->ClientMask(), 3U);
    Leave(first);
    EXPECT_EQ(manager->ClientMask(), 2U);
    Connect();
    EXPECT_EQ(manager->ClientMask(), 3U);
    EXPECT_EQ(LogTexts(),
              (QStringList{QStringLiteral("通讯建立:1"), QStringLiteral("通讯建立:2"), QStringLiteral("通讯建立:1")}));
    while (manager->ConnectionCount() < 32) {
        Connect();
    }
    EXPECT_EQ(manager->ClientMask(), 0xFFFFFFFFU);
    Connect();
    EXPECT_EQ(manager->ConnectionCount(), 33);
    EXPECT_EQ(LogTexts().last(), QStringLiteral("通讯建立:0"));
    EXPECT_EQ(manager->ClientMask(), 0xFFFFFFFFU);
}

TEST_F(MiniChannelTest, FramingSkipsNoiseAndStopsAtAFrameOfTheWrongLength)
{
    TFakeMicroClient& client = Connect();
    const QByteArray a = TFakeMicroClient::RequestFrame(1, "Map/0.map");
    const QByteArray b = TFakeMicroClient::RequestFrame(1, "Map/1.map");
    // Bytes before the first "#" are skipped; a frame split over two reads comes together.
    client.SendRaw("garbage" + a + b.left(100));
    ASSERT_TRUE(Received(1));
    client.SendRaw(b.mid(100));
    ASSERT_TRUE(Received(2));
    // A frame of the wrong length ends the parsing of that read: the good frame behind it waits for the
    // next read.
    client.SendRaw("#tooshort!" + a);
    ASSERT_TRUE(WaitFor([&] { return manager->PendingRequestCount() == 2; }, std::chrono::milliseconds(300)));
    EXPECT_FALSE(WaitFor([&] { return manager->DecodedRequestCount() > 2; }, std::chrono::milliseconds(200)));
    client.SendRaw("!");
    ASSERT_TRUE(Received(3));
    EXPECT_EQ(manager->PendingRequestCount(), 3);
}

TEST_F(MiniChannelTest, ABufferThatGrowsPast64KiBIsDropped)
{
    TFakeMicroClient& client = Connect();
    // No frame end at all, then frames that never decode: neither may grow the buffer without end.
    client.SendRaw(QByteArray(70 * 1024, 'x'));
    ASSERT_TRUE(WaitFor([&] { return LogTexts().size() == 2; }, std::chrono::seconds(5)));
    EXPECT_TRUE(LogTexts().last().startsWith(QStringLiteral("客户端: 1 缓冲超过")));
    // After the drop, frames are understood again.
    client.SendRaw(TFakeMicroClient::RequestFrame(1, "Map/0.map"));
    EXPECT_TRUE(Received(1));
}

TEST_F(MiniChannelTest, MegabytesSentAtOnceAreTakenInBoundedPieces)
{
    TFakeMicroClient& client = Connect();
    constexpr qsizetype kSent = 4 * 1024 * 1024;
    client.SendRaw(QByteArray(kSent, 'x'));
    // Each drop names the size of the buffer it dropped: read all at once, one would hold megabytes.
    static const QRegularExpression drop(QStringLiteral("^客户端: 1 缓冲超过 (\\d+) 字节未成帧, 丢弃$"));
    qsizetype dropped = 0;
    qsizetype largest = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            dropped = largest = 0;
            for (const QString& text : LogTexts()) {
                if (const QRegularExpressionMatch match = drop.match(text); match.hasMatch()) {
                    dropped += match.captured(1).toLongLong();
                    largest = std::max(largest, match.captured(1).toLongLong());
                }
            }
            return dropped > kSent - TDownLoaderManager::kMaxSessionBuffer;
        },
        std::chrono::seconds(10)))
        << dropped;
    EXPECT_LE(largest, 2 * TDownLoaderManager::kMaxSessionBuffer);
}

TEST_F(MiniChannelTest, BroadcastReachesEveryClientWhole)
{
    TFakeMicroClient& first = Connect();
    TFakeMicroClient& second = Connect();
    first.SetReportReloads(false);
    second.SetReportReloads(false);
    manager->Notify(7);
    manager->Broadcast(kReloadNotice, QStringLiteral("Data/Prguse.wzl"));
    for (TFakeMicroClient* client : {&first, &second}) {
        ASSERT_TRUE(WaitFor([&] { return client->Notices().size() == 2; }, std::chrono::seconds(5)));
        EXPECT_EQ(client->Notices()[0].code, 7);
        EXPECT_EQ(client->Notices()[0].text, QByteArray());
        EXPECT_EQ(client->Notices()[1].code, kReloadNotice);
        EXPECT_EQ(client->Notices()[1].text, QByteArray("Data/Prguse.wzl"));
    }
}

} // namespace
