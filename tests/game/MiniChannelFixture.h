/*
 * Gives channel tests a real TDownLoaderManager on loopback with fake clients connected to it.
 * With no processing thread and no workers, decoded requests stay pending until a test handles
 * them, and time moves when the test changes now. Network events still arrive on their own
 * schedule, so the helpers wait up to five seconds for the manager's counters instead of assuming
 * a result.
 */
#pragma once

#include "common/EventWait.h"
#include "common/TestPaths.h"
#include "game/DownLoaderManager.h"
#include "game/MiniClientLog.h"
#include "peers/FakeMicroClient.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

// A channel listening on loopback whose processing the test runs itself, on a clock the test sets; the
// micro-client log goes to a temporary file that the test reads.
class MiniChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the manager exists, so that its first lines already go to the temporary file.
        SetMiniLogPath(LogPath());
        TDownLoaderOptions options;
        options.tick = [this] { return now.load(); };
        options.processingThread = false;
        options.normalWorkers = 0;
        options.priorityWorkers = 0;
        manager = std::make_unique<TDownLoaderManager>(options);
        ASSERT_TRUE(manager->StartListening());
    }
    void TearDown() override
    {
        // Clients go first, then the manager, whose tick reads now from this fixture. The log path
        // is reset last, so lines written during shutdown still land in the temporary file.
        clients.clear();
        manager.reset();
        SetMiniLogPath({});
    }

    QString LogPath() const { return QString::fromStdString((temp.Path() / "MiniClientLog.txt").string()); }
    // The log's texts, without their time stamps.
    QStringList LogTexts() const
    {
        FlushMiniLog();
        QFile file(LogPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList texts;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            texts << line.mid(line.indexOf(QStringLiteral("] ")) + 2);
        }
        return texts;
    }
    bool Logged(const QString& text) const { return LogTexts().contains(text); }

    TFakeMicroClient& Connect()
    {
        clients.push_back(std::make_unique<TFakeMicroClient>());
        // Read before connecting; a count taken afterwards could already include the new client,
        // and the wait would time out.
        const int before = manager->ConnectionCount();
        EXPECT_TRUE(clients.back()->Connect(manager->Port()));
        EXPECT_TRUE(WaitFor([&] { return manager->ConnectionCount() == before + 1; }, std::chrono::seconds(5)));
        // The reference stays valid when more clients connect, because the vector moves the
        // pointers and not the clients.
        return *clients.back();
    }
    void Leave(TFakeMicroClient& client)
    {
        const int before = manager->ConnectionCount();
        client.Disconnect();
        // Waiting here lets a test rely on the client's bit being free before it connects the next
        // one.
        EXPECT_TRUE(WaitFor([&] { return manager->ConnectionCount() == before - 1; }, std::chrono::seconds(5)));
    }
    // Waits until the channel has decoded this many requests in all.
    bool Received(std::uint64_t count)
    {
        // The count runs from the start of the channel and is not reset between calls, so a test
        // passes 1, then 2, then 3.
        return WaitFor([&] { return manager->DecodedRequestCount() >= count; }, std::chrono::seconds(5));
    }

    testpaths::TempDir temp;
    std::atomic<std::uint32_t> now{100000};
    std::unique_ptr<TDownLoaderManager> manager;
    std::vector<std::unique_ptr<TFakeMicroClient>> clients;
};
