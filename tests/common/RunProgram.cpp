/*
 * Starts a program with pipes on its three standard streams, feeds it the input and collects both
 * outputs in one poll loop, then reaps it and reports its exit code or signal. One deadline covers
 * both the exchange and the wait for the end. A pipe end that is done is closed and set to -1,
 * which poll ignores, so the descriptors also carry the state of the loop. A program that cannot
 * be started is only reported in the result, while failed pipes, a failed wait and a timeout also
 * fail the test.
 */
#include "common/RunProgram.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Both ends of a pipe, closed when the object goes.
struct Pipe
{
    int read = -1;
    int write = -1;

    Pipe()
    {
        int ends[2];
        // Close-on-exec keeps the original ends out of the program; the copies that dup2 makes for
        // its standard streams lose the flag. A program that inherited the write end of its own
        // input would never see that input end.
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe()
    {
        Close(read);
        Close(write);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    static void Close(int& fd)
    {
        if (fd >= 0) {
            ::close(fd);
            // With -1 a second Close, such as the destructor's, does nothing.
            fd = -1;
        }
    }
    bool Ok() const { return read >= 0 && write >= 0; }
};

std::vector<std::string> Environment(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // A changed variable is skipped here and added below, so that its name appears once: with
        // HOME changed, the inherited HOME entry is dropped and only the new one remains.
        if (!changes.contains(text.substr(0, text.find('=')))) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        entries.push_back(name + '=' + value);
    }
    return entries;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the program
// is started. The closing null is what argv and envp require as their end.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The cap keeps the value within an int, and the caller's loop simply polls again: 2500 ms
    // left gives 1000, 300 gives 300, and a passed deadline gives 0.
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1000)) : 0;
}

// Starts the program with the pipe ends as its standard streams; the pid, or -1 with the reason in `error`.
pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const ProgramOptions& options, Pipe& in, Pipe& out, Pipe& err, std::string& error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    if (!options.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    }
    // The program starts with the default handling of a broken pipe (which this process ignores) and
    // nothing blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the two signal sets above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argumentTexts{program.string()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = Environment(options.environment);
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);

    pid_t pid = -1;
    // A bare name such as "openssl" is looked up along PATH. The error number is the return value
    // and not errno, hence strerror(failure) below.
    const int failure = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        error = "cannot start " + program.string() + ": " + std::strerror(failure);
        return -1;
    }
    return pid;
}

// Moves what is available from the pipe into `into`; closes it at its end.
void Drain(int& fd, std::string& into)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 means that no write end is open any more. EAGAIN means empty for now, so the
        // descriptor stays for the next poll; any other error closes it, or the loop would keep
        // coming back to it.
        if (got == 0 || errno != EAGAIN) {
            Pipe::Close(fd);
        }
        return;
    }
}

} // namespace

ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options)
{
    // A program that ends without reading all of its input must not end this process with SIGPIPE.
    static const auto previousHandling = ::signal(SIGPIPE, SIG_IGN);
    (void)previousHandling;

    ProgramRun run;
    Pipe in;
    Pipe out;
    Pipe err;
    if (!in.Ok() || !out.Ok() || !err.Ok()) {
        run.err = std::string("cannot make pipes: ") + std::strerror(errno);
        ADD_FAILURE() << program.string() << ": " << run.err;
        return run;
    }
    const pid_t pid = Spawn(program, arguments, options, in, out, err, run.err);
    if (pid < 0) {
        return run;
    }
    run.started = true;
    // The program's ends are its own now.
    Pipe::Close(in.read);
    // While this process held a write end itself, reading the output would never reach its end.
    Pipe::Close(out.write);
    Pipe::Close(err.write);
    // Drain reads until EAGAIN, and the input may be larger than the pipe has room for. A blocking
    // call on one stream could wait forever while the program waits on another.
    for (int fd : {in.write, out.read, err.read}) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    const Clock::time_point deadline = Clock::now() + options.timeout;
    size_t written = 0;
    // With nothing to send, the program sees the end of its input at once.
    if (options.input.empty()) {
        Pipe::Close(in.write);
    }
    // Only the outputs keep the loop going: once both are closed, input not yet written is
    // dropped.
    while ((out.read >= 0 || err.read >= 0) && Clock::now() < deadline) {
        pollfd watched[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
        if (::poll(watched, 3, MillisecondsLeft(deadline)) < 0 && errno != EINTR) {
            break;
        }
        // Any event counts, not just POLLIN: a hang-up without data must also lead to a read,
        // which finds the end and closes the descriptor.
        if (watched[0].revents != 0) {
            Drain(out.read, run.out);
        }
        if (watched[1].revents != 0) {
            Drain(err.read, run.err);
        }
        if (watched[2].revents != 0) {
            const ssize_t sent = ::write(in.write, options.input.data() + written, options.input.size() - written);
            if (sent > 0) {
                written += static_cast<size_t>(sent);
            }
            if ((sent < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size()) {
                Pipe::Close(in.write); // all written, or the program closed its input
            }
        }
    }
    // A program that has closed its outputs may still be reading until its input ends.
    Pipe::Close(in.write);

    int status = 0;
    pid_t ended = 0;
    // Closed outputs do not mean that the program has ended, so its end is polled for without
    // blocking, to keep to the deadline.
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended < 0) {
        ADD_FAILURE() << "cannot wait for " << program.string() << ": " << std::strerror(errno);
        return run;
    }
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        // SIGKILL cannot be caught, so this blocking wait is short; it reaps the process, which
        // would otherwise stay a zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.timedOut = true;
        ADD_FAILURE() << program.string() << " did not end within " << options.timeout.count()
                      << " ms and was killed.\nIts standard output so far:\n"
                      << run.out << "\nIts standard error so far:\n"
                      << run.err;
        return run;
    }
    // A program ended by a signal has no exit code, so just one of the two fields is set here.
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return run;
}
