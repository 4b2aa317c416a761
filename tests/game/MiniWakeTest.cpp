// The processing thread sleeps until it has something to do; these tests check that it still wakes on
// its own, on time, for each of its timers.
#include "common/EventWait.h"
#include "common/TestPaths.h"
#include "game/DownLoaderManager.h"
#include "game/MiniClientLog.h"
#include "game/MiniRecords.h"
#include "game/MiniTestDescription.h"
#include "peers/FakeMicroClient.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kTimerMs = 400;
// How late a wake-up may come on a machine shared with other builds; a thread that never wakes on its
// own misses by far more.
constexpr qint64 kLatenessMs = 1500;

class MiniWakeTest : public ::testing::Test
{
protected:
    void SetUp() override { SetMiniLogPath(QString::fromStdString((temp_.Path() / "MiniClientLog.txt").string())); }
    void TearDown() override
    {
        client_.reset();
        manager_.reset();
        SetMiniLogPath({});
    }

    // A channel on the real clock with its own processing thread and short timers, and one client that
    // stays connected and says nothing unless the test makes it.
    void Start(TDownLoaderOptions options, bool withDescription = true)
    {
        options.normalWorkers = 0;
        options.priorityWorkers = 0;
        options.unlockTimeoutMs = kTimerMs;
        options.recentKeepMs = kTimerMs;
        options.recentPruneEveryMs = kTimerMs / 4;
        manager_ = std::make_unique<TDownLoaderManager>(options);
        if (withDescription) {
            ASSERT_TRUE(manager_->LoadDescription(MiniTestDescription()));
        }
        ASSERT_TRUE(manager_->StartListening());
        client_ = std::make_unique<TFakeMicroClient>();
        ASSERT_TRUE(client_->Connect(manager_->Port()));
        ASSERT_TRUE(WaitFor([&] { return manager_->ConnectionCount() == 1; }, 5s));
    }

    testpaths::TempDir temp_;
    std::unique_ptr<TDownLoaderManager> manager_;
    std::unique_ptr<TFakeMicroClient> client_;
};

TEST_F(MiniWakeTest, ACompletedFileThatNoClientReloadsIsReleasedAtItsTimeOut)
{
    Start({});
    QElapsedTimer clock;
    clock.start();
    manager_->AddUnlockEntry(QStringLiteral("Wav/1.wav"));
    ASSERT_FALSE(manager_->UnlockEntries().empty());
    ASSERT_TRUE(WaitFor([&] { return manager_->UnlockEntries().empty(); }, 10s));
    EXPECT_GE(clock.elapsed(), kTimerMs);
    EXPECT_LT(clock.elapsed(), kTimerMs + kLatenessMs);
}

TEST_F(MiniWakeTest, TheRecentListExpiresWithoutAnotherRequest)
{
    Start({});
    client_->Request(rkPlainFile, "Wav/1.wav");
    ASSERT_TRUE(WaitFor([&] { return manager_->RecentFileCount() == 1; }, 5s));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(WaitFor([&] { return manager_->RecentFileCount() == 0; }, 10s));
    // Kept for its time (less what passed before the test saw it), pruned at the next pass after that.
    EXPECT_GE(clock.elapsed(), kTimerMs / 2);
    EXPECT_LT(clock.elapsed(), kTimerMs + kTimerMs / 4 + kLatenessMs);
    // Gone from the list, the file is queued again rather than refused as one under way.
    client_->Request(rkPlainFile, "Wav/1.wav");
    ASSERT_TRUE(WaitFor([&] { return manager_->RecentFileCount() == 1; }, 5s));
}

TEST_F(MiniWakeTest, AFailedDescriptionIsTriedAgainAtItsInterval)
{
    // A port that nobody listens on any more: each attempt fails at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/minires.json").arg(closed.serverPort()));
    closed.close();
    std::atomic<int> failures{0};
    std::atomic<qint64> firstAt{-1};
    std::atomic<qint64> thirdAt{-1};
    QElapsedTimer clock;
    clock.start();
    TDownLoaderOptions options;
    options.descriptionRetryMs = kTimerMs;
    options.descriptionFailed = [&] {
        const int count = ++failures;
        if (count == 1) {
            firstAt = clock.elapsed();
        } else if (count == 3) {
            thirdAt = clock.elapsed();
        }
    };
    options.normalWorkers = 0;
    options.priorityWorkers = 0;
    manager_ = std::make_unique<TDownLoaderManager>(options);
    manager_->SetResourceSource(address, QString::fromStdString(temp_.Path().string()));
    ASSERT_TRUE(manager_->StartListening());
    ASSERT_TRUE(WaitFor([&] { return failures >= 3; }, 10s));
    // Told when each attempt has failed, a little after it began: the interval runs from the beginnings.
    const qint64 twoIntervals = thirdAt - firstAt;
    EXPECT_GE(twoIntervals, 2 * kTimerMs - 100);
    EXPECT_LT(twoIntervals, 2 * kTimerMs + kLatenessMs);
}

} // namespace
