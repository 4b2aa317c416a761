#pragma once

#include <algorithm>

// The best wall and CPU time of several runs, in whatever unit the benchmark reports.
struct BestTimes
{
    double wall = 1e300;
    double cpu = 1e300;

    void KeepBest(const BestTimes& other)
    {
        wall = std::min(wall, other.wall);
        cpu = std::min(cpu, other.cpu);
    }
};
