#include "platform/DebugLog.h"

#include <atomic>

namespace {

std::atomic<bool> g_shown{true};

} // namespace

void SetDebugOutputShown(bool shown)
{
    g_shown.store(shown, std::memory_order_relaxed);
}

bool DebugOutputShown()
{
    return g_shown.load(std::memory_order_relaxed);
}
