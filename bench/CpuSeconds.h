#pragma once

#include <sys/resource.h>

// User and system time so far of this process (RUSAGE_SELF, all its threads) or of its waited-for
// children (RUSAGE_CHILDREN). The machine is shared: wall time alone can be skewed by other work.
inline double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
