/*
 * Collects log lines in one string and lets a writer thread pass them on in batches. The callers
 * and Run share the buffer, the drop count and the stop flags under mutex_. Stop sets stopping_,
 * and Run sets stopped_ once nothing is left to write.
 */
#include "platform/LogQueue.h"

#include <stdexcept>

namespace platform {

LogQueue::LogQueue(std::size_t capacity) : capacity_(capacity) {}

LogQueue::~LogQueue()
{
    Stop();
}

std::string LogQueue::DroppedNotice(std::uint64_t count)
{
    return "[Vrenn] 日志写入跟不上, 丢弃了 " + std::to_string(count) + " 行\n";
}

bool LogQueue::Offer(std::string_view line)
{
    {
        std::lock_guard lock(mutex_);
        // With capacity 100 and 90 bytes queued, a 10-byte line still goes in and an 11-byte one
        // is dropped.
        if (stopped_ || queued_.size() + line.size() > capacity_) {
            ++dropped_;
            return false;
        }
        if (dropped_ > 0) {
            // May pass the capacity by its own few bytes; it must not be lost as well.
            queued_ += DroppedNotice(dropped_);
            dropped_ = 0;
        }
        queued_.append(line);
    }
    wake_.notify_one();
    return true;
}

void LogQueue::Start(Output output)
{
    std::lock_guard lock(mutex_);
    if (thread_.joinable() || stopped_) {
        throw std::logic_error("a log queue starts once");
    }
    output_ = std::move(output);
    thread_ = std::thread([this] { Run(); });
}

void LogQueue::Stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
        stopping_ = true;
        // No thread will empty the queue, so it closes here; a later Start throws.
        if (!thread_.joinable()) {
            stopped_ = true;
            queued_.clear();
            return;
        }
    }
    wake_.notify_one();
    // Joins without holding mutex_, which Run needs to finish.
    thread_.join();
}

std::uint64_t LogQueue::Dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

void LogQueue::Run()
{
    std::string lines;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !queued_.empty() || stopping_; });
            if (queued_.empty()) {
                // Stopping, and everything is out: what comes later is dropped, counted as such.
                if (dropped_ > 0) {
                    queued_ = DroppedNotice(dropped_);
                    dropped_ = 0;
                } else {
                    stopped_ = true;
                    return;
                }
            }
            lines.clear();
            lines.swap(queued_);
        }
        // Runs unlocked: an output that logs may come back into Offer, which takes mutex_.
        output_(lines);
    }
}

} // namespace platform
