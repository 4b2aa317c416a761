/*
 * Reads two clocks as whole milliseconds; on Linux the monotonic one stands still while the system
 * is suspended, and the boot-time one goes on.
 */
#include "platform/SystemClocks.h"

#include <time.h>

namespace platform {
namespace {

std::int64_t Milliseconds(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

std::int64_t MonotonicMilliseconds()
{
    return Milliseconds(CLOCK_MONOTONIC);
}

std::int64_t BootTimeMilliseconds()
{
    return Milliseconds(CLOCK_BOOTTIME);
}

} // namespace platform
