#include "common/EventWait.h"
#include "common/FolderContents.h"
#include "common/ResidentMemory.h"
#include "game/MiniResourceFixture.h"
#include "peers/MicroClientFlood.h"
#include "peers/PeerCoding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <iostream>
#include <set>

namespace {

using namespace minitest;
using namespace std::chrono_literals;

constexpr int kHostileClients = 32;
constexpr qsizetype kChunkSize = 64 * 1024;

QByteArray Letters(QRandomGenerator& random, qsizetype size)
{
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray text(size, '\0');
    for (char& c : text) {
        c = alphabet[random.bounded(static_cast<int>(alphabet.size()))];
    }
    return text;
}

QByteArray AnyBytes(QRandomGenerator& random, qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random.bounded(256));
    }
    return bytes;
}

// Requests laid out right, for what is there, what is not, what climbs out of the game folder and what is
// too long: the merged part's requests make the launcher tell every client to reload, again and again.
QByteArray WellFormedRequest(QRandomGenerator& random)
{
    static const QByteArray names[] = {"Data/Prguse.wzl", "Data/None.wzl",   "../../../etc/passwd",
                                       "Wav/7.mp3",       "Map/../../x.map", QByteArray(250, 'n')};
    const QByteArray& name = names[random.bounded(static_cast<int>(std::size(names)))];
    return TFakeMicroClient::RequestFrame(static_cast<std::uint8_t>(random.bounded(5)), name,
                                          static_cast<std::int32_t>(random.generate()) % 8,
                                          static_cast<std::uint8_t>(random.bounded(2)));
}

// One chunk of a hostile client's garbage, by the client's number.
QByteArray GarbageChunk(int client, QRandomGenerator& random)
{
    QByteArray chunk;
    while (chunk.size() < kChunkSize) {
        switch (client % 5) {
        case 0: // any bytes, the frame marks among them
            chunk += AnyBytes(random, 4096);
            break;
        case 1: // text that never ends a frame
            chunk += Letters(random, 4096);
            break;
        case 2: { // frames of every length but the right one
            qsizetype length = random.bounded(600);
            length += length == minirecord::kFrameLength ? 1 : 0;
            chunk += '#' + Letters(random, length) + '!';
            break;
        }
        case 3: // frames of the right length around random records: any kind, name length and priority
            chunk += '#' + peer::Encode(AnyBytes(random, minirecord::kRecordSize)) + '!';
            break;
        default:
            chunk += WellFormedRequest(random);
            break;
        }
    }
    return chunk;
}

std::vector<std::vector<QByteArray>> Garbage()
{
    std::vector<std::vector<QByteArray>> clients;
    for (int client = 0; client < kHostileClients; ++client) {
        QRandomGenerator random(static_cast<quint32>(1400 + client));
        std::vector<QByteArray> chunks;
        for (int i = 0; i < 4; ++i) {
            chunks.push_back(GarbageChunk(client, random));
        }
        clients.push_back(std::move(chunks));
    }
    return clients;
}

bool HasCode(const TFakeMicroClient& client, std::int32_t code)
{
    return std::any_of(client.Notices().begin(), client.Notices().end(),
                       [&](const auto& notice) { return notice.code == code; });
}

using MiniFloodTest = MiniEndToEndTest;

TEST_F(MiniFloodTest, ThirtyTwoClientsSendingGarbageLeaveTheOthersServed)
{
    TMicroClientFlood flood;
    ASSERT_TRUE(flood.Connect(manager->Port(), Garbage()));
    ASSERT_TRUE(WaitFor([&] { return manager->ConnectionCount() == 2 + kHostileClients; }, kPatience));

    const long before = ResidentKiB();
    long peak = before;
    flood.Start(1500ms);
    // The game clients ask for what they lack while the flood is on, and the launcher has a notice for them.
    first.Request(0, "data/PRGUSE.wzl", 3);
    second.Request(2, "Wav/7.mp3");
    QElapsedTimer clock;
    clock.start();
    bool noticeSent = false;
    // Until the flood is over and what it left in the sockets has been taken in: no record for a while.
    std::uint64_t decoded = 0;
    QElapsedTimer quiet;
    quiet.start();
    while (flood.Running() || quiet.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        peak = std::max(peak, ResidentKiB());
        if (!noticeSent && clock.elapsed() > 500) {
            manager->Notify(7);
            noticeSent = true;
        }
        if (std::exchange(decoded, manager->DecodedRequestCount()) != decoded) {
            quiet.restart();
        }
    }
    flood.Wait();
    const long growthKiB = peak - before;
    std::cerr << "32 hostile micro-clients sent " << flood.BytesSent() / 1024 << " KiB in 1.5 s, taken in after "
              << clock.elapsed() << " ms; " << manager->DecodedRequestCount()
              << " records decoded; resident memory grew by " << growthKiB << " KiB; the log holds "
              << LogText().toUtf8().size() / 1024 << " KiB\n";

    ASSERT_TRUE(WaitFor(
        [&] {
            return Noticed(first, "data/PRGUSE.wzl") && Noticed(second, "Wav/7.wav") && HasCode(first, 7) &&
                   HasCode(second, 7);
        },
        kPatience));
    EXPECT_EQ(Read(game / "Data/Prguse.wzl").mid(1000, 1000), library.mid(1000, 1000));
    EXPECT_EQ(Read(game / "Wav/7.wav"), sound);
    EXPECT_TRUE(first.Connected());
    EXPECT_TRUE(second.Connected());
    EXPECT_LT(growthKiB, 256 * 1024 + kAllocatorHoldKiB) << "resident memory grew by " << growthKiB << " KiB";
    // Garbage was dropped the way the channel drops it, with its lines; nothing escaped the game folder.
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("缓冲超过"))) << "text without a frame end is dropped";
    EXPECT_TRUE(log.contains(QStringLiteral("没有找到对应的微端版本信息放弃下载 :Data/None.wzl")));
    std::set<std::string> files;
    for (const auto& [path, bytes] : FolderContents(game)) {
        files.insert(path);
    }
    EXPECT_EQ(files, (std::set<std::string>{"Data/Prguse.wzl", "Wav/7.wav"}));

    // With the flood over but its clients still there, a newcomer is served at once (the notice carries the
    // name as this client spelt it, so it is the answer to its own request).
    TFakeMicroClient late;
    ASSERT_TRUE(late.Connect(manager->Port()));
    late.Request(0, "DATA/prguse.WZL", 5);
    ASSERT_TRUE(WaitFor([&] { return Noticed(late, "DATA/prguse.WZL"); }, 2s));
    EXPECT_EQ(Read(game / "Data/Prguse.wzl").mid(2000), library.mid(2000));
}

} // namespace
