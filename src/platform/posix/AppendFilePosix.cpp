/*
 * Opens a file for appending that must be a regular file of the effective user with mode 0600, and
 * tracks its size. The constructor tries once to replace an entry that does not qualify, and a
 * failure ends in Fail, which throws. Append then adds to the size what the system reports as
 * written.
 */
#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int error)
{
    throw std::runtime_error("Cannot write the file " + path + ": " + what + " (" + std::strerror(error) + ")");
}

int OpenForAppending(const std::string& path, int extraFlags)
{
    // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK makes a FIFO without a reader fail
    // with ENXIO instead of hanging the open.
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | extraFlags, 0600);
}

bool IsOurRegularFile(int fd, struct stat& info)
{
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace

AppendFile::AppendFile(const std::string& path) : path_(path), handle_(-1)
{
    int fd = OpenForAppending(path, 0);
    struct stat info
    {};
    if (fd >= 0 && !IsOurRegularFile(fd, info)) {
        ::close(fd);
        fd = -1;
        errno = EPERM;
    }
    // A link (ELOOP) or someone else's file (or FIFO) under our name: only one of ours goes there.
    if (fd < 0 && (errno == ELOOP || errno == EPERM || errno == ENXIO)) {
        ::unlink(path.c_str());
        // O_EXCL fails if something took the name again after the unlink, so the file opened is a
        // new one.
        fd = OpenForAppending(path, O_EXCL);
        if (fd >= 0 && !IsOurRegularFile(fd, info)) {
            ::close(fd);
            fd = -1;
            errno = EPERM;
        }
    }
    if (fd < 0) {
        Fail(path, "cannot open it", errno);
    }
    // Writes may block from here on: they run on the log's own thread.
    ::fcntl(fd, F_SETFL, O_APPEND);
    if ((info.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        Fail(path, "cannot close it to other users", error);
    }
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
}

AppendFile::~AppendFile()
{
    ::close(static_cast<int>(handle_));
}

void AppendFile::Append(std::string_view bytes)
{
    // A write may take only part: 100 bytes with 60 written leaves 40 for the next round.
    while (!bytes.empty()) {
        const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(path_, "cannot append to it", errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        size_ += static_cast<std::uint64_t>(written);
    }
}

} // namespace platform
