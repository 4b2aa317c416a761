#pragma once

// A file digest of ours against the system's tool over the same file, in one run. The update tools digest
// game files of hundreds of megabytes, so ours should be no slower than the system tool.
//
// Usage: <bench> [file] [runs]
//   Without a file, a 1 GiB file of pseudo-random bytes is written to the temporary folder and removed
//   at the end. Each side reads the file once first so that both run from the page cache.

#include "CpuSeconds.h"
#include "PseudoRandomFile.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace filedigestbench {

inline constexpr std::uint64_t kDefaultSize = 1ull << 30;

inline std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The first `digits` characters of what "<tool> <file>" prints, in upper case.
inline std::string ToolDigest(const std::string& tool, const std::string& path, std::size_t digits)
{
    const std::string command = tool + " " + ShellQuoted(path);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + tool);
    }
    char line[256] = {};
    const bool got = std::fgets(line, sizeof(line), pipe) != nullptr;
    if (pclose(pipe) != 0 || !got) {
        throw std::runtime_error(tool + " failed");
    }
    std::string digest(line, std::min<std::size_t>(digits, std::char_traits<char>::length(line)));
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    return digest;
}

struct Timing
{
    double wall = 0;
    double cpu = 0; // user + system, of this process or of the waited-for child
};

// The machine is shared, so wall time alone can be skewed by other work; CPU time is shown beside it.
template <typename Fn>
Timing Measure(Fn&& fn, int who, std::string& result)
{
    const double cpuStart = CpuSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    result = fn();
    Timing timing;
    timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.cpu = CpuSeconds(who) - cpuStart;
    return timing;
}

// Removes the file this run wrote, however the run ends.
struct RemoveOnExit
{
    std::filesystem::path path;
    ~RemoveOnExit()
    {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }
};

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct Contest
{
    const char* ours;   // name of our function, for the report
    const char* tool;   // the system tool, e.g. "md5sum"
    std::size_t digits; // hexadecimal digits of the digest
    double goal;        // the ratio ours / tool that we aim for
    // Our digest of the file, in upper-case hexadecimal.
    std::function<std::string(const std::string& path)> digest;
};

inline int Run(int argc, char** argv, const Contest& contest)
{
    try {
        std::filesystem::path path;
        RemoveOnExit written;
        if (argc > 1) {
            path = argv[1];
        } else {
            path = std::filesystem::temp_directory_path() /
                   (std::string(contest.tool) + "-bench-" + std::to_string(getpid()) + ".bin");
            std::cout << "writing " << (kDefaultSize >> 20) << " MiB to " << path.string() << std::endl;
            written.path = path;
            WritePseudoRandomFile(path, kDefaultSize);
        }
        const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
        const std::string file = path.string();
        const double mebibytes = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);

        std::string ours;
        std::string theirs;
        // Warm the page cache with each side once; those runs are not counted.
        const auto runOurs = [&] { return Measure([&] { return contest.digest(file); }, RUSAGE_SELF, ours); };
        const auto runTheirs = [&] {
            return Measure([&] { return ToolDigest(contest.tool, file, contest.digits); }, RUSAGE_CHILDREN, theirs);
        };
        runOurs();
        runTheirs();

        std::vector<double> oursTimes;
        std::vector<double> theirTimes;
        std::vector<double> oursCpu;
        std::vector<double> theirCpu;
        for (int run = 0; run < runs; ++run) {
            const Timing a = runOurs();
            const Timing b = runTheirs();
            oursTimes.push_back(a.wall);
            oursCpu.push_back(a.cpu);
            theirTimes.push_back(b.wall);
            theirCpu.push_back(b.cpu);
        }
        const double oursMedian = Median(oursTimes);
        const double theirMedian = Median(theirTimes);
        const double oursBest = *std::min_element(oursTimes.begin(), oursTimes.end());
        const double theirBest = *std::min_element(theirTimes.begin(), theirTimes.end());
        std::printf("file: %s (%.0f MiB), %d alternating runs after one warm-up each\n", file.c_str(), mebibytes, runs);
        std::printf("%-12s wall median %.3f s, best %.3f s (%.0f MiB/s), cpu median %.3f s  %s\n", contest.ours,
                    oursMedian, oursBest, mebibytes / oursMedian, Median(oursCpu), ours.c_str());
        std::printf("%-12s wall median %.3f s, best %.3f s (%.0f MiB/s), cpu median %.3f s  %s\n", contest.tool,
                    theirMedian, theirBest, mebibytes / theirMedian, Median(theirCpu), theirs.c_str());
        std::printf("ratio %s / %s: wall median %.2f, wall best %.2f, cpu median %.2f (goal <= %.2f)\n", contest.ours,
                    contest.tool, oursMedian / theirMedian, oursBest / theirBest, Median(oursCpu) / Median(theirCpu),
                    contest.goal);
        if (ours != theirs) {
            std::fprintf(stderr, "digests differ\n");
            return 2;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s bench: %s\n", contest.tool, error.what());
        return 1;
    }
}

} // namespace filedigestbench
