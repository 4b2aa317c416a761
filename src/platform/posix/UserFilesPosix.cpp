/*
 * Tells whether a path is a regular file of the effective user, and reads such a file whole.
 * Missing files and files of others are results, while other read failures are thrown.
 * ReadUserFile checks the opened descriptor instead of the path, so the file it checks is the one
 * it reads.
 */
#include "platform/UserFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

FileOwner OwnerOfOpened(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() ? FileOwner::User : FileOwner::Other;
}

[[noreturn]] void Fail(const std::string& path, const char* what)
{
    // Reports errno, which must still hold the failed call's error.
    throw std::runtime_error("Cannot read the file " + path + ": " + what + " (" + std::strerror(errno) + ")");
}

} // namespace

FileOwner OwnerOf(const std::string& path)
{
    struct stat info
    {};
    // lstat does not follow a link, so a link is Other even when its target belongs to the user.
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileOwner::Missing : FileOwner::Other;
    }
    return OwnerOfOpened(info);
}

FileOwner ReadUserFile(const std::string& path, std::string& bytes)
{
    // Cleared first, so Missing and Other leave no old content behind.
    bytes.clear();
    // O_NONBLOCK: a planted FIFO must not hang the open; O_NOFOLLOW: a planted link is refused (ELOOP).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return FileOwner::Missing;
        }
        if (errno == ELOOP) {
            return FileOwner::Other;
        }
        Fail(path, "cannot open it");
    }
    struct stat info
    {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        // The close may have changed errno, and Fail puts it in the message.
        errno = error;
        Fail(path, "cannot examine it");
    }
    if (OwnerOfOpened(info) != FileOwner::User) {
        ::close(fd);
        return FileOwner::Other;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            // A failed read leaves no partial content with the caller.
            bytes.clear();
            errno = error;
            Fail(path, "cannot read it");
        }
        bytes.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    return FileOwner::User;
}

} // namespace platform
