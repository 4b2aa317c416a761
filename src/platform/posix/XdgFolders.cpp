/*
 * Finds the user's base folders from the environment, falling back to the home folder, and creates
 * folder chains. An unknown home passes through Under as empty text, which MakeFolders refuses.
 */
#include "platform/posix/XdgFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform::xdg {
namespace {

// Relative values are ignored, as the XDG base directory rules say.
std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string Under(const std::string& folder, const char* relative)
{
    return folder.empty() ? std::string() : folder + relative;
}

} // namespace

std::string HomeFolder()
{
    std::string home = AbsoluteVariable("HOME");
    if (home.empty()) {
        // Asks the user database when HOME is unset or relative.
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
            home = entry->pw_dir;
        }
    }
    // Turns "/home/a//" into "/home/a" but keeps a lone "/".
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    return home;
}

std::string ConfigHome()
{
    const std::string value = AbsoluteVariable("XDG_CONFIG_HOME");
    return value.empty() ? Under(HomeFolder(), "/.config") : value;
}

std::string DataHome()
{
    const std::string value = AbsoluteVariable("XDG_DATA_HOME");
    return value.empty() ? Under(HomeFolder(), "/.local/share") : value;
}

std::string StateHome()
{
    const std::string value = AbsoluteVariable("XDG_STATE_HOME");
    return value.empty() ? Under(HomeFolder(), "/.local/state") : value;
}

bool MakeFolders(const std::string& folder, mode_t mode)
{
    if (folder.empty()) {
        return false;
    }
    // Starts after the leading slash and makes parents first: "/a/b" gives "/a", then "/a/b". When
    // no slash is left, substr returns the whole path for the last round.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info = {};
    // EEXIST is also given for a plain file, so the end result must prove to be a folder.
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace platform::xdg
