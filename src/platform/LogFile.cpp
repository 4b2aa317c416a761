#include "platform/LogFile.h"

#include "platform/DebugLog.h"
#include "platform/LogQueue.h"
#include "platform/RotatingLogFile.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace platform {
namespace {

struct LogFileState
{
    std::mutex mutex;
    std::unique_ptr<LogQueue> queue;
    // Spares the lock on every line of a program that keeps no log file.
    std::atomic<bool> active{false};
};

// Never destroyed: threads may still log while the program's statics go away.
LogFileState& State()
{
    static auto* state = new LogFileState;
    return *state;
}

// Failures are told once per run of them, on the debug output (and so into the queue, for when the file
// works again), rather than once per line.
LogQueue::Output WriteTo(std::shared_ptr<RotatingLogFile> file)
{
    return [file = std::move(file), failing = false](const std::string& lines) mutable {
        try {
            file->Append(lines);
            failing = false;
        } catch (const std::runtime_error& error) {
            if (!failing) {
                failing = true;
                DebugLog(std::string("日志文件写入失败: ") + error.what());
            }
        }
    };
}

} // namespace

void HoldLogLines()
{
    LogFileState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.queue) {
        state.queue = std::make_unique<LogQueue>(kLogQueueCapacity);
        state.active = true;
    }
}

bool StartLogFile(const std::string& path, std::string& error)
{
    std::shared_ptr<RotatingLogFile> file;
    try {
        file = std::make_shared<RotatingLogFile>(path, kLogFileLimit, kLogFilesKept);
    } catch (const std::runtime_error& failure) {
        error = failure.what();
        StopLogFile();
        return false;
    }
    LogFileState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.queue) {
        state.queue = std::make_unique<LogQueue>(kLogQueueCapacity);
        state.active = true;
    }
    state.queue->Start(WriteTo(std::move(file)));
    return true;
}

void StopLogFile()
{
    LogFileState& state = State();
    std::unique_ptr<LogQueue> queue;
    {
        std::lock_guard lock(state.mutex);
        state.active = false;
        queue = std::move(state.queue);
    }
    // Outside the lock: the writer thread may itself log while it finishes.
    if (queue) {
        queue->Stop();
    }
}

void ForwardToLogFile(std::string_view line)
{
    LogFileState& state = State();
    if (!state.active) {
        return;
    }
    std::lock_guard lock(state.mutex);
    if (state.queue) {
        state.queue->Offer(line);
    }
}

} // namespace platform
