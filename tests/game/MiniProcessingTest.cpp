#include "game/MiniChannelFixture.h"
#include "game/MiniTestDescription.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

class MiniProcessingTest : public MiniChannelTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the next line already uses the manager.
        MiniChannelTest::SetUp();
        ASSERT_TRUE(manager->LoadDescription(MiniTestDescription()));
    }
    // Sends the requests on one client and processes them in one cycle.
    void Process(TFakeMicroClient& client, const std::vector<QByteArray>& frames)
    {
        // Received waits for a running total and not for a number of new requests, so the count is
        // taken before the first frame goes out.
        const std::uint64_t before = manager->DecodedRequestCount();
        for (const QByteArray& frame : frames) {
            client.SendRaw(frame);
        }
        // All frames must be decoded before the cycle runs, or some would slip into a later one. A
        // failed ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(Received(before + frames.size()));
        manager->RunCycle();
    }
    // Kind 0 asks for an image. The other tests use 1 for a plain file, 2 for a sound and 3 for
    // the report that a file was reloaded.
    static QByteArray Image(const QByteArray& name, int index, std::uint8_t priority = 0)
    {
        return TFakeMicroClient::RequestFrame(0, name, index, priority);
    }
    static std::vector<QString> Names(std::initializer_list<const char*> names)
    {
        std::vector<QString> list;
        for (const char* name : names) {
            list.push_back(QString::fromUtf8(name));
        }
        return list;
    }
};

TEST_F(MiniProcessingTest, ImagePartsAreQueuedOnceAndAgainAfter20Seconds)
{
    TFakeMicroClient& client = Connect();
    // Images 0 and 1 share part 0; image 2 is part 1.
    Process(client, {Image("Data/Prguse.wzl", 0), Image("data/prguse.WZL", 1), Image("Data/Prguse.wzl", 2)});
    EXPECT_EQ(manager->QueuedNames(), Names({"Data/Prguse.wzl0", "Data/Prguse.wzl1"}));
    EXPECT_TRUE(Logged(QStringLiteral("文件下载中请求放弃 : data/prguse.WZL , Part 0 ")));
    // Being queued is enough to mark a part as downloading; nothing has been fetched yet.
    EXPECT_EQ(manager->Package().FindImageFile(QStringLiteral("Data/Prguse.wzl"))->StateOf(0), psDowing);

    // The pause has to be exceeded, not just reached: at 20000 ms the request is dropped, at 20001
    // ms it is queued. The dropped request does not restart the pause, and image 1 can end it
    // because the time is kept per part.
    now += 20000;
    Process(client, {Image("Data/Prguse.wzl", 0)});
    EXPECT_EQ(manager->QueuedNames().size(), 2U);
    now += 1;
    Process(client, {Image("Data/Prguse.wzl", 1)});
    EXPECT_EQ(manager->QueuedNames(), Names({"Data/Prguse.wzl0", "Data/Prguse.wzl1", "Data/Prguse.wzl0"}));
}

TEST_F(MiniProcessingTest, ImageRequestsThatCannotBeServedAreDroppedWithTheirLine)
{
    TFakeMicroClient& client = Connect();
    // Reload reports write log lines of their own, which would upset the exact comparison below.
    client.SetReportReloads(false);
    TImageFilePartInfo* library = manager->Package().FindImageFile(QStringLiteral("Data/Prguse.wzl"));
    library->SetState(1, PsMerge);
    library->SetState(2, PsOk);
    // Six requests give five log lines and one queue entry. The extension has to fit the kind of
    // library: .data is refused for Prguse and .wzl for Objects, while .DATA passes because letter
    // case does not count.
    Process(client, {Image("Data/Unknown.wzl", 0), Image("Data/Prguse.data", 0), Image("Data/Prguse.wzl", 2),
                     Image("Data/Prguse.wzl", 3), Image("Data/Objects.wzl", 0), Image("Data/Objects.DATA", 7)});
    // After the connection and the description lines.
    EXPECT_EQ(LogTexts().mid(2), (QStringList{
                                     QStringLiteral("没有找到对应的微端版本信息放弃下载 :Data/Unknown.wzl"),
                                     QStringLiteral("请求文件格式不匹配放弃下载 :Data/Prguse.data"),
                                     QStringLiteral("文件等待合并中请求放弃 : Data/Prguse.wzl , Part 1 "),
                                     QStringLiteral("文件已整合,通知刷新并放弃请求 : Data/Prguse.wzl , Part 2 "),
                                     QStringLiteral("请求文件格式不匹配放弃下载 :Data/Objects.wzl"),
                                 }));
    // An index outside the table asks for part 0.
    EXPECT_EQ(manager->QueuedNames(), Names({"Data/Objects.DATA0"}));
    // The client is told again to reload a part that is already there.
    ASSERT_TRUE(WaitFor([&] { return client.Notices().size() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(client.Notices()[0].code, kReloadNotice);
    EXPECT_EQ(client.Notices()[0].text, QByteArray("Data/Prguse.wzl"));
}

TEST_F(MiniProcessingTest, PriorityRequestsGoFirst)
{
    TFakeMicroClient& client = Connect();
    Process(client, {Image("Data/Prguse.wzl", 0), TFakeMicroClient::RequestFrame(1, "Map/0.map"),
                     Image("Data/Prguse.wzl", 3, 1)});
    // The request with the priority byte was sent last and comes out first. The map file also
    // passes the ordinary image request sent before it.
    EXPECT_EQ(manager->QueuedNames(), Names({"Data/Prguse.wzl2", "Map/0.map.z", "Data/Prguse.wzl0"}));
}

TEST_F(MiniProcessingTest, FilesAndSoundsAreNotQueuedTwiceWithin30Seconds)
{
    TFakeMicroClient& client = Connect();
    Process(client, {TFakeMicroClient::RequestFrame(1, "res/Map/0.map"), TFakeMicroClient::RequestFrame(1, "Map/9.map"),
                     TFakeMicroClient::RequestFrame(2, "Wav/1.mp3"), TFakeMicroClient::RequestFrame(2, "Wav/2.wav"),
                     TFakeMicroClient::RequestFrame(2, "Wav/3.wav"), TFakeMicroClient::RequestFrame(2, "Wav/1.ogg")});
    // Six requests leave three entries. Map/9.map and Wav/3.wav add none, Wav/2.wav turns into the
    // .mp3 that exists, and Wav/1.ogg leads to Wav/1.wav, which is already queued. The "res/"
    // prefix stays in the queued name.
    EXPECT_EQ(manager->QueuedNames(), Names({"res/Map/0.map.z", "Wav/1.wav.z", "Wav/2.mp3.z"}));
    EXPECT_EQ(LogTexts().last(), QStringLiteral("文件正在下载中放弃本次下载 :Wav/1.wav"));

    // Entries older than 30 s go, in a pruning pass at most every 10 s: the first cycle pruned at the start.
    now += 29999;
    Process(client, {TFakeMicroClient::RequestFrame(2, "Wav/1.wav")});
    EXPECT_EQ(manager->QueuedNames().size(), 3U);
    // Counted from the first request, the cycles run at 29999, 35000 and 40001 ms. The pass at
    // 29999 finds the entry too young; 35000 is just 5001 ms after that pass, so the entry still
    // blocks although it is older than 30 s; the pass at 40001 removes it.
    now += 5001;
    Process(client, {TFakeMicroClient::RequestFrame(2, "Wav/1.wav")});
    EXPECT_EQ(manager->QueuedNames().size(), 3U);
    now += 5001;
    // A cycle of its own prunes first, so the request does not depend on the order of steps within
    // one cycle.
    manager->RunCycle();
    Process(client, {TFakeMicroClient::RequestFrame(2, "Wav/1.wav")});
    EXPECT_EQ(manager->QueuedNames().size(), 4U);
}

TEST_F(MiniProcessingTest, AFileIsUnlockedOnceEveryConnectedClientHasReloadedIt)
{
    TFakeMicroClient& first = Connect();
    TFakeMicroClient& second = Connect();
    manager->AddUnlockEntry(QStringLiteral("Data/Prguse.wzl"));
    // A newcomer does not hold it up; one that leaves no longer counts.
    TFakeMicroClient& newcomer = Connect();
    Process(first, {TFakeMicroClient::RequestFrame(3, "DATA/PRGUSE.WZL")});
    ASSERT_EQ(manager->UnlockEntries().size(), 1U);
    // 5 is binary 101: bit 0 for the first client, which has reported, and bit 2 for the newcomer,
    // which counts as done without a report. ServerFlag 7 is 111, all three connected. Bit 1 is
    // missing until the second client leaves, and then the connected set is 101 as well.
    EXPECT_EQ(manager->UnlockEntries()[0].RefreshedMask, 5U);
    EXPECT_TRUE(Logged(QStringLiteral("客户端: 1 更新文件成功 : DATA/PRGUSE.WZL ,ServerFlag : 7")));
    Leave(second);
    now += 501;
    manager->RunCycle();
    EXPECT_TRUE(manager->UnlockEntries().empty());
    EXPECT_EQ(LogTexts().last(), QStringLiteral("文件:Data/Prguse.wzl 所有客户端刷新完毕 进行解锁。"));
    (void)newcomer;
}

TEST_F(MiniProcessingTest, AFileIsUnlockedAfter10SecondsWhateverTheClients)
{
    Connect();
    manager->AddUnlockEntry(QStringLiteral("Wav/1.wav"));
    now += 10000;
    manager->RunCycle();
    EXPECT_EQ(manager->UnlockEntries().size(), 1U);
    // At exactly 10000 ms the entry stays; one millisecond more releases it, although the
    // connected client never reported.
    now += 1;
    manager->RunCycle();
    EXPECT_TRUE(manager->UnlockEntries().empty());
    EXPECT_EQ(LogTexts().last(), QStringLiteral("文件:Wav/1.wav 客户端刷新超时强制进行解锁。"));
}

TEST_F(MiniProcessingTest, The33rdClientNeverHoldsUpAnUnlock)
{
    std::vector<TFakeMicroClient*> all;
    for (int i = 0; i < 33; ++i) {
        all.push_back(&Connect());
    }
    manager->AddUnlockEntry(QStringLiteral("Map/0.map"));
    // The last client stays silent. The entry still goes after 501 ms, far short of the 10 s
    // time-out, so nobody waited for that client.
    for (int i = 0; i < 32; ++i) {
        all[static_cast<std::size_t>(i)]->Request(3, "Map/0.map");
    }
    ASSERT_TRUE(Received(32));
    now += 501;
    manager->RunCycle();
    EXPECT_TRUE(manager->UnlockEntries().empty());
}

TEST_F(MiniProcessingTest, ARequestOfAClientThatLeftCountsForNobody)
{
    TFakeMicroClient& first = Connect();
    Connect();
    manager->AddUnlockEntry(QStringLiteral("Map/0.map"));
    first.Request(3, "Map/0.map");
    ASSERT_TRUE(Received(1));
    // The report is decoded while its sender is connected but handled after it has left. Its bit
    // is gone by then, so the line shows client 0, and ServerFlag 2 is the remaining client's bit
    // alone.
    Leave(first);
    manager->RunCycle();
    EXPECT_TRUE(Logged(QStringLiteral("客户端: 0 更新文件成功 : Map/0.map ,ServerFlag : 2")));
    ASSERT_EQ(manager->UnlockEntries().size(), 1U);
    EXPECT_EQ(manager->UnlockEntries()[0].RefreshedMask, 0U);
}

TEST_F(MiniProcessingTest, NamesFromTheClientGoIntoTheLogAsText)
{
    // Place markers in a name must not take the numbers that follow it.
    const char* names[] = {"Wav/%1.wav", "Map/%2%3.map", "Data/100%.wzl", "%1%2%3"};
    TFakeMicroClient& client = Connect();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Process(client, {TFakeMicroClient::RequestFrame(3, name)});
        EXPECT_EQ(LogTexts().last().toStdString(),
                  "客户端: 1 更新文件成功 : " + std::string(name) + " ,ServerFlag : 1");
    }
}

TEST_F(MiniProcessingTest, LogLinesCarryTheLaunchersLocaleFreeTimeWithSeconds)
{
    // The description's line was written when the fixture began: a minute either side is the time of the test.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    Connect();
    FlushMiniLog();
    const QDateTime after = QDateTime::currentDateTime().addSecs(60);
    QFile file(LogPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << "the description's line and the connection's";
    const QRegularExpression form(QStringLiteral("^\\[(\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{2}:\\d{2})\\] \\S"));
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QRegularExpressionMatch match = form.match(line);
        ASSERT_TRUE(match.hasMatch());
        const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy/M/d H:mm:ss"));
        ASSERT_TRUE(stamp.isValid());
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
    }
}

TEST_F(MiniProcessingTest, TheSlowestCycleIsRecordedAndLoggedAtTheEnd)
{
    TFakeMicroClient& client = Connect();
    client.SendRaw(Image("Data/Prguse.wzl", 0));
    ASSERT_TRUE(Received(1));
    // On the test's clock, which stands still, no cycle takes any time.
    manager->RunCycle();
    EXPECT_EQ(manager->CycleTimes().OneLoopMaxTime, 0U);
    // Destroying the manager writes the closing lines, so the log has to be read afterwards.
    manager.reset();
    const QStringList texts = LogTexts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[texts.size() - 2], QStringLiteral("=====微端下载器工作结束===== OneLoopMaxTime:0"));
    EXPECT_EQ(texts.last(), QStringLiteral("m_MaxProcessMsgTime:0 , m_MaxProcessDownloadListTime:0 , "
                                           "m_MaxProcessUnlockListTime : 0 , m_MaxProcessRecentListTime : 0"));
}

} // namespace
