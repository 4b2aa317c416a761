#include "platform/SystemClocks.h"

#include <windows.h>

namespace platform {

std::int64_t MonotonicMilliseconds()
{
    // Interrupt time without the time suspended, in units of 100 ns.
    ULONGLONG unbiased = 0;
    ::QueryUnbiasedInterruptTime(&unbiased);
    return static_cast<std::int64_t>(unbiased / 10000);
}

std::int64_t BootTimeMilliseconds()
{
    return static_cast<std::int64_t>(::GetTickCount64());
}

} // namespace platform
