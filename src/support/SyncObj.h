#pragma once

#include <mutex>

// The lock of the program's own containers and threads: a recursive lock (the holder may enter again)
// padded to 128 bytes and aligned to them, so that two busy locks never share a cache line with each
// other or with the data next to them.
class alignas(128) TFixedCriticalSection
{
public:
    TFixedCriticalSection() = default;
    TFixedCriticalSection(const TFixedCriticalSection&) = delete;
    TFixedCriticalSection& operator=(const TFixedCriticalSection&) = delete;

    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }
    bool TryEnter() { return mutex_.try_lock(); }

    // Standard lockable names, so that std::lock_guard / std::unique_lock work on it.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mutex_;
};

static_assert(sizeof(TFixedCriticalSection) == 128, "a lock must fill exactly its own 128 bytes");
static_assert(alignof(TFixedCriticalSection) == 128);
