#include "platform/AtomicFile.h"
#include "platform/TemporaryFileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int error)
{
    throw std::runtime_error("Cannot write the file " + path + ": " + what + " (" + std::strerror(error) + ")");
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A process killed between creating its temporary file and the rename leaves that file behind; each later
// write removes those whose writer has gone (only our own regular files: the folder may be shared). A
// writer holds a lock on its temporary file until the rename, and the kernel drops the lock of a killed
// one, so a lock that can be taken marks an abandoned file even when the writer's process number has
// meanwhile gone to another process.
void RemoveAbandonedTemporaries(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string name = NameOf(path);
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const auto writer = WriterOfTemporaryFile(entry->d_name, name);
        if (writer == 0 || writer == static_cast<std::uint32_t>(getpid())) {
            continue;
        }
        const std::string leftover = folder + "/" + entry->d_name;
        const int fd = open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info = {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0) {
            unlink(leftover.c_str());
        }
        close(fd);
    }
    closedir(listing);
}

// Opens a new temporary file beside the target; O_EXCL never follows or reuses what is already there.
int CreateTemporary(const std::string& path, std::string& tempPath, mode_t mode)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryFileName(path, static_cast<std::uint32_t>(getpid()), counter++);
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Held until the rename: a file whose lock is free was left by a writer that is gone.
            flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

void ReplaceFileContents(const std::string& path, std::string_view bytes, FileAccess access)
{
    RemoveAbandonedTemporaries(path);
    std::string tempPath;
    const bool ownerOnly = access == FileAccess::OwnerOnly;
    const int fd = CreateTemporary(path, tempPath, ownerOnly ? 0600 : 0666);
    if (fd < 0) {
        Fail(path, "cannot create a temporary file beside it", errno);
    }
    const auto abandon = [&](const char* what) {
        const int error = errno;
        close(fd);
        unlink(tempPath.c_str());
        Fail(path, what, error);
    };

    struct stat old = {};
    if (ownerOnly) {
        // A umask may have taken the owner's own bits as well: exactly 0600 whatever it is.
        if (fchmod(fd, 0600) != 0) {
            abandon("cannot close it to other users");
        }
    } else if (stat(path.c_str(), &old) == 0 && fchmod(fd, old.st_mode & 07777) != 0) {
        abandon("cannot copy its permissions");
    }
    if (!WriteAll(fd, bytes)) {
        abandon("cannot write the temporary file");
    }
    if (fsync(fd) != 0) {
        abandon("cannot flush the temporary file");
    }
    try {
        RenameOver(tempPath, path);
    } catch (...) {
        unlink(tempPath.c_str());
        close(fd);
        throw;
    }
    // Closed after the rename, so that the lock marks the file as in use until it has its name.
    close(fd);
}

bool FlushToDisk(int descriptor)
{
    return fsync(descriptor) == 0;
}

void RenameOver(const std::string& from, const std::string& to)
{
    if (rename(from.c_str(), to.c_str()) != 0) {
        Fail(to, "cannot rename the new file over it", errno);
    }
    // Make the rename itself durable; the new contents are already in place if this fails.
    const int folder = open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

} // namespace platform
