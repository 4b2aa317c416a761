/*
 * Lets one launcher hold a named lock and lets a later one ask those already running to raise
 * their windows. InstanceLock holds an flock on a file in the runtime folder. RaiseListener binds
 * a Unix socket named after its process id in the same folder and serves it on a thread.
 * RaiseRunningLaunchers walks those sockets, sends the request and counts the answers. Both ends
 * check the peer's user, and both remove sockets whose process is gone.
 */
#include "platform/DebugLog.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <thread>

namespace platform {
namespace {

// The splash window's class name: what a second launcher looks for.
constexpr std::string_view kSocketPrefix = "TSplashForm_Login_VrennZ4.";
constexpr std::string_view kSocketSuffix = ".sock";
constexpr std::string_view kRaiseRequest = "RAISE\n";
constexpr std::string_view kRaiseAnswer = "OK\n";
// Limits each single wait for the peer, not the exchange as a whole.
constexpr int kExchangeTimeoutMs = 2000;

// Owns one descriptor and closes it on every way out of a function; a negative value means there
// is nothing to close.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

std::string SocketName(pid_t pid)
{
    return std::string(kSocketPrefix) + std::to_string(pid) + std::string(kSocketSuffix);
}

// The process id in a socket name of ours, or 0 when the name is not one.
pid_t PidOfSocketName(std::string_view name)
{
    // The name must be longer than prefix and suffix together, which leaves at least one digit and
    // keeps the two from overlapping.
    if (name.size() <= kSocketPrefix.size() + kSocketSuffix.size() || !name.starts_with(kSocketPrefix) ||
        !name.ends_with(kSocketSuffix)) {
        return 0;
    }
    const std::string_view digits =
        name.substr(kSocketPrefix.size(), name.size() - kSocketPrefix.size() - kSocketSuffix.size());
    // Nine digits give at most 999999999, which fits a 32-bit pid_t, so the sum below cannot
    // overflow.
    if (digits.size() > 9) {
        return 0;
    }
    pid_t pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool ProcessIsGone(pid_t pid)
{
    // Signal 0 only tests for the process. EPERM means that it exists under another user, so ESRCH
    // alone counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The terminating null must fit too: with Linux's 108-byte sun_path, a path of 107 bytes
    // passes and one of 108 does not.
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // The credentials come from the kernel, not from anything the peer sends.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && length == sizeof(credentials) &&
           credentials.uid == ::geteuid();
}

bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        const int result = ::poll(&entry, 1, timeoutMs);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        // A time-out gives 0, and a hang-up or error without the requested event also counts as
        // failure.
        return result > 0 && (entry.revents & events) != 0;
    }
}

bool SendAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        if (!WaitFor(fd, POLLOUT, kExchangeTimeoutMs)) {
            return false;
        }
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE could end the
        // launcher. Only part of the text may be taken, so the loop goes on with the rest.
        const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

// Reads exactly `expected` from the peer within the time-out; anything else is a refusal.
bool ReceiveExactly(int fd, std::string_view expected)
{
    std::string received;
    char buffer[16];
    while (received.size() < expected.size()) {
        if (!WaitFor(fd, POLLIN, kExchangeTimeoutMs)) {
            return false;
        }
        // Asks only for what is still missing: after 2 of the 6 bytes of "RAISE\n" it asks for 4,
        // so later bytes stay unread.
        const ssize_t count = ::recv(fd, buffer, std::min(sizeof(buffer), expected.size() - received.size()), 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Zero means that the peer closed the connection before the text was complete.
        if (count <= 0) {
            return false;
        }
        received.append(buffer, static_cast<size_t>(count));
    }
    return received == expected;
}

// Asks one listening launcher to raise its window. Returns false when nobody answered; `refused` tells
// that nobody listens at all.
bool AskToRaise(const std::string& path, bool& refused)
{
    refused = false;
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        return false;
    }
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0) {
        return false;
    }
    // On this non-blocking socket a full queue fails at once with EAGAIN. That leaves `refused`
    // false, so a busy launcher is not taken for a dead one.
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        refused = errno == ECONNREFUSED || errno == ENOENT;
        return false;
    }
    // The folder is private, but the peer is checked as well: only our own launchers may be asked.
    if (!PeerIsSameUser(fd.Get())) {
        return false;
    }
    return SendAll(fd.Get(), kRaiseRequest) && ReceiveExactly(fd.Get(), kRaiseAnswer);
}

// The socket files of our launchers in the folder, with their process ids. Files that are not sockets or
// belong to someone else are skipped.
template <typename Visit>
void ForEachLauncherSocket(const std::string& folder, Visit visit)
{
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const pid_t pid = PidOfSocketName(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        // The name is appended directly, so the folder must end with a slash.
        const std::string path = folder + entry->d_name;
        struct stat info
        {};
        // lstat looks at the entry itself, so a symbolic link to a socket is skipped.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
            continue;
        }
        visit(path, pid);
    }
    ::closedir(directory);
}

} // namespace

// Tries once without waiting for the holder. Acquired means that this object holds the lock, and
// HeldElsewhere that another descriptor does; other failures leave their reason in error_.
InstanceLock::InstanceLock(std::string_view mutexName)
{
    std::string path;
    try {
        path = RuntimeFolder() + SafeFileName(mutexName) + ".lock";
    } catch (const std::runtime_error& error) {
        error_ = error.what();
        return;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = ErrnoText("cannot open " + path);
        return;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Failed;
        if (state_ == State::Failed) {
            // The text is made before the close, which may change errno.
            error_ = ErrnoText("cannot lock " + path);
        }
        ::close(fd);
        return;
    }
    // The descriptor stays open as long as the object lives, because closing it gives up the lock.
    handle_ = fd;
    state_ = State::Acquired;
}

InstanceLock::~InstanceLock()
{
    // The lock file stays: removing it while another process opens it could let two holders in.
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

int RaiseRunningLaunchers()
{
    std::string folder;
    try {
        folder = RuntimeFolder();
    } catch (const std::runtime_error& error) {
        DebugLog(std::string("RaiseRunningLaunchers: ") + error.what());
        return 0;
    }
    int raised = 0;
    ForEachLauncherSocket(folder, [&](const std::string& path, pid_t pid) {
        if (pid == ::getpid()) {
            return;
        }
        // A refusal alone is no proof of a stale file: a launcher that has bound its socket but
        // does not listen yet refuses too. The file is removed only when its process is gone as
        // well.
        bool refused = false;
        if (AskToRaise(path, refused)) {
            ++raised;
        } else if (refused && ProcessIsGone(pid)) {
            ::unlink(path.c_str());
        }
    });
    return raised;
}

// Owns the listening socket, its file, the stop pipe and the thread. The constructor sets up
// everything before the thread starts; the destructor stops the thread before it closes anything.
class RaiseListener::Impl
{
public:
    explicit Impl(std::function<void()> onRaise) : onRaise_(std::move(onRaise))
    {
        const std::string folder = RuntimeFolder();
        RemoveStaleSockets(folder);
        path_ = folder + SocketName(::getpid());
        sockaddr_un address;
        if (!FillAddress(path_, address)) {
            throw std::runtime_error("socket path too long: " + path_);
        }
        listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listening_ < 0) {
            throw std::runtime_error(ErrnoText("socket"));
        }
        // A file of an earlier process with our id is stale by definition.
        ::unlink(path_.c_str());
        if (::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listening_, 16) != 0) {
            const std::string error = ErrnoText("cannot listen on " + path_);
            // No destructor runs for an object whose constructor throws, so the resources are
            // released by hand. The error text is taken first, while errno still belongs to the
            // failed call.
            Close();
            throw std::runtime_error(error);
        }
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            const std::string error = ErrnoText("pipe");
            Close();
            throw std::runtime_error(error);
        }
        stopRead_ = pipeFds[0];
        stopWrite_ = pipeFds[1];
        // Comes last, because Run uses the socket and the pipe from its first step.
        thread_ = std::thread([this] { Run(); });
    }

    ~Impl()
    {
        if (thread_.joinable()) {
            const char stop = 1;
            // The byte wakes the poll in Run. The join must come before Close, or the thread could
            // still use closed descriptors.
            while (::write(stopWrite_, &stop, 1) < 0 && errno == EINTR) {
            }
            thread_.join();
        }
        Close();
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    const std::string& Address() const { return path_; }

private:
    static void RemoveStaleSockets(const std::string& folder)
    {
        ForEachLauncherSocket(folder, [](const std::string& path, pid_t pid) {
            if (pid != ::getpid() && ProcessIsGone(pid)) {
                ::unlink(path.c_str());
            }
        });
    }

    void Run()
    {
        for (;;) {
            // The poll has no time-out, so the stop pipe is what ends an idle thread.
            pollfd entries[2] = {{listening_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                DebugLog(ErrnoText("RaiseListener poll"));
                return;
            }
            // Looked at before the socket, so that waiting requests do not delay the end.
            if (entries[1].revents != 0) {
                return;
            }
            if (entries[0].revents != 0) {
                Serve();
            }
        }
    }

    // Handles one peer at a time on the listener's thread; a peer that sends nothing is dropped
    // when the wait runs out.
    void Serve()
    {
        FileDescriptor peer(::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (peer.Get() < 0) {
            return;
        }
        // A local endpoint is still an endpoint: only our own user's launchers may raise us.
        if (!PeerIsSameUser(peer.Get())) {
            DebugLog("拒绝其他用户的唤起请求");
            return;
        }
        if (!ReceiveExactly(peer.Get(), kRaiseRequest)) {
            return;
        }
        // The callback runs on the listener's thread, not on the one that made the listener. The
        // answer follows it, so "OK" means that the callback has returned.
        onRaise_();
        SendAll(peer.Get(), kRaiseAnswer);
    }

    void Close()
    {
        if (listening_ >= 0) {
            ::close(listening_);
            // The reset to -1 makes a second Close harmless and ties the removal of the file to a
            // socket that was open.
            listening_ = -1;
            ::unlink(path_.c_str());
        }
        for (int* fd : {&stopRead_, &stopWrite_}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    std::function<void()> onRaise_;
    std::string path_;
    int listening_ = -1;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::thread thread_;
};

RaiseListener::RaiseListener(std::function<void()> onRaise) : impl_(std::make_unique<Impl>(std::move(onRaise))) {}

// Defined here, where Impl is complete, as the unique_ptr needs for deleting it.
RaiseListener::~RaiseListener() = default;

const std::string& RaiseListener::Address() const
{
    return impl_->Address();
}

} // namespace platform
