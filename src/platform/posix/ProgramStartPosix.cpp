/*
 * Starts a program as a child process, through Wine when the file looks like a Windows program,
 * and tells later whether it still runs. StartProgram builds the argument list, spawns, and
 * returns either the process id or an errno value. ProgramRunning asks waitpid about that id,
 * which works only for children of this process.
 */
#include "platform/PeVersionResource.h"
#include "platform/ProgramStart.h"
#include "platform/posix/ChildProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace platform {
namespace {

// Whether the file starts like a Windows program; a file that cannot be read is left to the start to
// report.
bool IsWindowsProgram(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::array<std::uint8_t, 2> head{};
    const ssize_t got = read(fd, head.data(), head.size());
    close(fd);
    // A file shorter than two bytes does not count as a Windows program.
    return got == static_cast<ssize_t>(head.size()) && LooksLikeWindowsProgram(head);
}

} // namespace

StartedProgram StartProgram(const ProgramStart& start)
{
    StartedProgram result;
    std::vector<std::string> argv;
    if (IsWindowsProgram(start.program)) {
        const std::string wine = child::FindOnPath("wine");
        if (wine.empty()) {
            result.errorCode = ENOENT;
            // Tells a missing Wine from a missing program, since both give ENOENT.
            result.needsWine = true;
            return result;
        }
        argv = {wine, start.program};
    } else {
        argv = {start.program};
    }
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        // The pointers borrow the strings in argv, so argv must not change from here until the
        // spawn.
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!start.folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());
    }
    // The child gets its own process group, so that ending the launcher (or its terminal) leaves the game
    // running.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own id its group id.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // The error comes back as the result, not in errno.
    const int error = posix_spawn(&pid, argv.front().c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.errorCode = error;
        return result;
    }
    result.started = true;
    result.processId = pid;
    return result;
}

bool ProgramRunning(std::int64_t processId)
{
    // To waitpid, 0 and negative ids mean groups or any child.
    if (processId <= 0) {
        return false;
    }
    int status = 0;
    pid_t answer = 0;
    do {
        // Gives 0 while the child runs. The first call after its end reaps it and gets its id;
        // later ones fail with ECHILD, which also reads as not running.
        answer = waitpid(static_cast<pid_t>(processId), &status, WNOHANG);
    } while (answer < 0 && errno == EINTR);
    return answer == 0;
}

} // namespace platform
