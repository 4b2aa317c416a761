// The log file's parts that every system shares: the rotation over real files, and the queue that keeps a
// slow file from holding up whoever logs.
#include "platform/LogFile.h"

#include "common/TestPaths.h"
#include "platform/LogQueue.h"
#include "platform/RotatingLogFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string NumberedLine(int n)
{
    // About 100 bytes, so that a megabyte holds some ten thousand of them.
    return "[Vrenn] line " + std::to_string(n) + " " + std::string(80, 'x') + "\n";
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line + "\n");
    }
    return lines;
}

TEST(RotatingLogFile, KeepsFiveFilesOfAtMostTheLimitHoldingTheNewestLinesWhole)
{
    testpaths::TempDir dir;
    const fs::path path = dir.Path() / "登陆器.log";
    // What a run before this one left, which the file goes on from.
    std::string earlier;
    for (int n = -100; n < 0; ++n) {
        earlier += NumberedLine(n);
    }
    {
        platform::RotatingLogFile file(testpaths::Utf8(path), platform::kLogFileLimit, platform::kLogFilesKept);
        file.Append(earlier);
    }
    platform::RotatingLogFile file(testpaths::Utf8(path), platform::kLogFileLimit, platform::kLogFilesKept);
    // Seven megabytes in batches of varying size, as the writer thread hands them over.
    constexpr int kLines = 7 * 10500;
    std::string batch;
    for (int n = 0; n < kLines; ++n) {
        batch += NumberedLine(n);
        if (batch.size() > static_cast<std::size_t>(1000 + (n % 7) * 40000)) {
            file.Append(batch);
            batch.clear();
        }
    }
    file.Append(batch);

    std::vector<std::string> kept;
    for (int n = platform::kLogFilesKept - 1; n >= 0; --n) {
        const fs::path part = testpaths::FromUtf8(file.FileName(n));
        ASSERT_TRUE(fs::exists(part)) << part;
        EXPECT_LE(fs::file_size(part), platform::kLogFileLimit) << part;
        // The older files were full: the next line did not fit.
        if (n > 0) {
            EXPECT_GT(fs::file_size(part) + NumberedLine(kLines).size(), platform::kLogFileLimit) << part;
        }
        for (std::string& line : LinesOf(testpaths::ReadAll(part))) {
            kept.push_back(std::move(line));
        }
    }
    EXPECT_FALSE(fs::exists(testpaths::FromUtf8(file.FileName(platform::kLogFilesKept))));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), platform::kLogFilesKept);
    // Whole lines, consecutive, ending with the last one written.
    ASSERT_GT(kept.size(), 40000u);
    const int first = kLines - static_cast<int>(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i], NumberedLine(first + static_cast<int>(i))) << "line " << i;
    }
}

TEST(RotatingLogFile, ALineLongerThanTheLimitGetsAFileOfItsOwn)
{
    testpaths::TempDir dir;
    const fs::path path = dir.Path() / "long.log";
    platform::RotatingLogFile file(testpaths::Utf8(path), 100, 3);
    const std::string longLine = std::string(250, 'L') + "\n";
    file.Append("short\n" + longLine + "after\n");
    EXPECT_EQ(testpaths::ReadAll(testpaths::FromUtf8(file.FileName(2))), "short\n");
    EXPECT_EQ(testpaths::ReadAll(testpaths::FromUtf8(file.FileName(1))), longLine);
    EXPECT_EQ(testpaths::ReadAll(path), "after\n");
}

// An output that stands still until it is let go, as a stalled disk does.
class StalledOutput
{
public:
    void operator()(const std::string& lines)
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        written_ += lines;
    }
    void WaitUntilEntered()
    {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(30), [this] { return entered_; }));
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::string Written()
    {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
    std::string written_;
};

TEST(LogQueue, LinesHeldBeforeTheStartComeFirstAndEverythingIsOutAfterTheStop)
{
    std::string written;
    platform::LogQueue queue(1024);
    EXPECT_TRUE(queue.Offer("held 1\n"));
    EXPECT_TRUE(queue.Offer("held 2\n"));
    queue.Start([&written](const std::string& lines) { written += lines; });
    for (int n = 0; n < 50; ++n) {
        queue.Offer("line " + std::to_string(n) + "\n");
    }
    queue.Stop();
    std::string expected = "held 1\nheld 2\n";
    for (int n = 0; n < 50; ++n) {
        expected += "line " + std::to_string(n) + "\n";
    }
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(queue.Offer("after the stop\n"));
}

// Eight bytes each.
std::string ShortLine(int n)
{
    return "line " + std::string(n < 10 ? "0" : "") + std::to_string(n) + "\n";
}

TEST(LogQueue, AStalledOutputNeverHoldsUpTheLoggerAndTheFileSaysWhatItMissed)
{
    StalledOutput output;
    platform::LogQueue queue(100);
    queue.Start([&output](const std::string& lines) { output(lines); });
    ASSERT_TRUE(queue.Offer("first\n"));
    output.WaitUntilEntered();
    // The writer is stuck on "first"; the queue fills up and then drops, without waiting.
    int accepted = 0;
    for (int n = 0; n < 40; ++n) {
        accepted += queue.Offer(ShortLine(n)) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 12) << "100 bytes hold twelve 8-byte lines";
    EXPECT_EQ(queue.Dropped(), 28u);
    output.Release();
    queue.Stop();

    std::string expected = "first\n";
    for (int n = 0; n < 12; ++n) {
        expected += ShortLine(n);
    }
    expected += platform::LogQueue::DroppedNotice(28);
    EXPECT_EQ(output.Written(), expected);
}

TEST(LogQueue, TheDroppedNoticeStandsWhereTheGapIs)
{
    StalledOutput output;
    platform::LogQueue queue(16);
    queue.Start([&output](const std::string& lines) { output(lines); });
    ASSERT_TRUE(queue.Offer("a\n"));
    output.WaitUntilEntered();
    ASSERT_TRUE(queue.Offer(ShortLine(1)));
    ASSERT_TRUE(queue.Offer(ShortLine(2))); // full
    EXPECT_FALSE(queue.Offer(ShortLine(3)));
    EXPECT_FALSE(queue.Offer("b\n"));
    output.Release();
    // Room again once the writer has taken what waited: the next line comes after the notice.
    for (int tries = 0; tries < 3000 && output.Written().find(ShortLine(2)) == std::string::npos; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(queue.Offer("c\n"));
    queue.Stop();
    EXPECT_EQ(output.Written(), "a\n" + ShortLine(1) + ShortLine(2) + platform::LogQueue::DroppedNotice(2) + "c\n");
}

} // namespace
