#pragma once

#include <cstdint>

// Two clocks of the system in milliseconds, for the anti-cheat monitor's speed check. Neither follows
// changes of the wall-clock time.
namespace platform {

// Time since an arbitrary start that stands still while the machine is suspended.
std::int64_t MonotonicMilliseconds();
// Time since the system started, counting time suspended.
std::int64_t BootTimeMilliseconds();

} // namespace platform
