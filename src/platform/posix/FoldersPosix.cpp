#include "platform/Folders.h"
#include "platform/posix/XdgFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

std::string WithDelimiter(std::string folder)
{
    if (folder.empty() || folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// An absolute folder from the environment, or nothing when unset, empty or relative.
std::string AbsoluteFolderFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

// The session's runtime folder is used only when it is what it promises: ours and closed to others.
bool IsUsablePrivateFolder(const std::string& folder)
{
    struct stat info
    {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0 && ::access(folder.c_str(), R_OK | W_OK | X_OK) == 0;
}

// Takes the folder only when it is a folder of this user, and closes it to others when it was open.
// `throughLink`: a link to such a folder counts too.
std::string ClosedToOthers(const std::string& folder, bool throughLink)
{
    struct stat info
    {};
    if ((throughLink ? ::stat(folder.c_str(), &info) : ::lstat(folder.c_str(), &info)) != 0) {
        throw std::runtime_error("cannot examine " + folder + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        throw std::runtime_error(folder + " is not a folder owned by this user");
    }
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw std::runtime_error(folder + " is open to other users and cannot be closed");
    }
    return WithDelimiter(folder);
}

// Our own per-user folder under /tmp. /tmp is shared with every other user, so the folder is accepted only
// when it is not a link, is ours and nobody else can enter it: another user could otherwise plant it to
// read or hijack our sockets.
std::string PrivateTmpFolder()
{
    const std::string folder = "/tmp/vrenn-launcher-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create " + folder + ": " + std::strerror(errno));
    }
    return ClosedToOthers(folder, false);
}

// A folder of ours that others can enter was opened by hand or by a tool that ignores modes; closing it
// keeps the player's settings and log, where refusing would silently lose them. Anything another user
// may have put there meanwhile is dealt with file by file (their owners are checked when they are read).
// It lies in the user's own home, so a link there is the user's choice.
std::string PrivateStateFolder(const std::string& folder)
{
    if (!xdg::MakeFolders(folder, 0700)) {
        throw std::runtime_error("cannot create " + folder + ": " + std::strerror(errno));
    }
    return ClosedToOthers(folder, true);
}

} // namespace

char PathDelimiter()
{
    return '/';
}

std::string ExecutablePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableFolder()
{
    return FolderOf(ExecutablePath());
}

std::string TempFolder()
{
    const std::string fromEnvironment = AbsoluteFolderFromEnvironment("TMPDIR");
    return WithDelimiter(fromEnvironment.empty() ? std::string("/tmp") : fromEnvironment);
}

std::string StateFolder()
{
    const std::string stateHome = xdg::StateHome();
    if (stateHome.empty()) {
        throw std::runtime_error("no home folder to keep the launcher's files in (HOME and XDG_STATE_HOME unset)");
    }
    return PrivateStateFolder(stateHome + "/Vrenn");
}

std::string CurrentFolder()
{
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return WithDelimiter(buffer.data());
}

bool SetCurrentFolder(const std::string& folder)
{
    return !folder.empty() && ::chdir(folder.c_str()) == 0;
}

std::string RuntimeFolder()
{
    const std::string fromEnvironment = AbsoluteFolderFromEnvironment("XDG_RUNTIME_DIR");
    if (!fromEnvironment.empty() && IsUsablePrivateFolder(fromEnvironment)) {
        return WithDelimiter(fromEnvironment);
    }
    return PrivateTmpFolder();
}

} // namespace platform
