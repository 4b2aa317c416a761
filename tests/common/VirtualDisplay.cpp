#include "common/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <vector>

extern char** environ;

namespace {

struct Child
{
    pid_t pid = -1;
    int output = -1; // read end of the pipe on the child's descriptor
};

// Starts a program with its descriptor `childFd` writing into a pipe and its standard error on /dev/null.
std::optional<Child> Spawn(std::vector<std::string> arguments, int childFd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    if (ends[1] == childFd) {
        // A dup2 onto itself would keep the close-on-exec flag: move the end out of the way first.
        const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, childFd + 1);
        ::close(ends[1]);
        ends[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], childFd);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return std::nullopt;
    }
    return Child{pid, ends[0]};
}

// The first line the child writes: up to a newline, the pipe's end, or the time limit.
std::string ReadLine(int fd, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string text;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(count));
        if (text.find('\n') != std::string::npos) {
            break;
        }
    }
    return text;
}

} // namespace

VirtualDisplay::VirtualDisplay(const std::string& screen)
{
    // Xvfb writes the display number on descriptor 3 once it accepts connections. Without -noreset it
    // would start over when its last client leaves and refuse the next one for a moment.
    auto child = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, 3);
    if (!child) {
        return;
    }
    pid_ = child->pid;
    std::string number = ReadLine(child->output, std::chrono::seconds(20));
    ::close(child->output);
    number = number.substr(0, number.find('\n'));
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
        name_ = ":" + number;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}
