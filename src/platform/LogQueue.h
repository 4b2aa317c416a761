#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace platform {

// Hands log lines to a slow output (a file on a disk that may stall) on a thread of its own, so that whoever
// logs never waits for it. Lines queue up in order until the thread starts; then it writes them first.
//
// The queue holds at most `capacity` bytes. A line that finds it full is dropped at once (it has gone to
// the debug output already) and counted; as soon as there is room again, a line saying how many were
// dropped goes into the queue before the next one, so the file shows where the gap is.
class LogQueue
{
public:
    // Called on the writer thread with one or more whole lines, in order. It must not throw.
    using Output = std::function<void(const std::string& lines)>;

    explicit LogQueue(std::size_t capacity);
    // Stop().
    ~LogQueue();
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    // Queues one line (its end included); never waits for the output. False when it was dropped: the queue
    // was full or stopped.
    bool Offer(std::string_view line);
    // Starts the thread that hands everything queued to `output`. Once only.
    void Start(Output output);
    // Hands what is queued to the output, then ends the thread; later lines are dropped. Without a started
    // thread the queued lines are dropped.
    void Stop();

    // Lines dropped since the last notice went into the queue.
    std::uint64_t Dropped() const;

    // The notice that stands for dropped lines.
    static std::string DroppedNotice(std::uint64_t count);

private:
    void Run();

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::string queued_;
    std::uint64_t dropped_ = 0;
    bool stopping_ = false;
    bool stopped_ = false;
    Output output_;
    std::thread thread_;
};

} // namespace platform
