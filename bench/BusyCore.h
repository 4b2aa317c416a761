#pragma once

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

// A player's machine with the game running beside the launcher: while the object lives, this process
// (every thread, and the tools it starts) runs on the given number of cores, and a child process spins
// on the first of them. The child stops by itself after maxSeconds should the benchmark
// not end it.
class BusyCore
{
public:
    explicit BusyCore(int cores, int maxSeconds = 900)
    {
        sched_getaffinity(0, sizeof(saved_), &saved_);
        cpu_set_t chosen;
        cpu_set_t first;
        CPU_ZERO(&chosen);
        CPU_ZERO(&first);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &chosen);
                if (taken++ == 0) {
                    CPU_SET(cpu, &first);
                }
            }
        }
        if (taken < cores) {
            std::fprintf(stderr, "BusyCore: fewer than %d cores to run on\n", cores);
            std::exit(1);
        }
        PinEveryThread(chosen);
        spinner_ = fork();
        if (spinner_ == 0) {
            sched_setaffinity(0, sizeof(first), &first);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
            volatile unsigned long spins = 0;
            while (std::chrono::steady_clock::now() < end) {
                for (int i = 0; i < 1000000; ++i) {
                    spins = spins + 1;
                }
            }
            _exit(0);
        }
        if (spinner_ < 0) {
            std::perror("BusyCore: fork");
            std::exit(1);
        }
    }

    ~BusyCore()
    {
        kill(spinner_, SIGKILL);
        waitpid(spinner_, nullptr, 0);
        PinEveryThread(saved_);
    }

    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

private:
    static void PinEveryThread(const cpu_set_t& cpus)
    {
        DIR* tasks = opendir("/proc/self/task");
        if (tasks == nullptr) {
            std::perror("BusyCore: /proc/self/task");
            std::exit(1);
        }
        while (const dirent* task = readdir(tasks)) {
            if (task->d_name[0] != '.') {
                sched_setaffinity(static_cast<pid_t>(std::stol(task->d_name)), sizeof(cpus), &cpus);
            }
        }
        closedir(tasks);
    }

    cpu_set_t saved_{};
    pid_t spinner_ = -1;
};
