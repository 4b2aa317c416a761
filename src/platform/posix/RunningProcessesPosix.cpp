/*
 * Lists the names of running processes from /proc. Each process can add two names, because the
 * kernel cuts "comm" to 15 characters while the first argument carries the full program name.
 */
#include "platform/RunningProcesses.h"

#include <dirent.h>

#include <cctype>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

// Reads at most 4096 bytes. A file that cannot be opened gives empty text, so a process that ends
// during the walk adds nothing.
std::string ReadSmallFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string text;
    char buffer[4096];
    file.read(buffer, sizeof buffer);
    text.assign(buffer, static_cast<std::size_t>(file.gcount()));
    return text;
}

// The file name part of a path of either system: Wine shows its programs with their Windows path.
std::string BaseName(const std::string& path)
{
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

std::vector<std::string> RunningProcessNames()
{
    std::vector<std::string> names;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid.front()))) {
            continue;
        }
        std::string command = ReadSmallFile("/proc/" + pid + "/comm");
        if (!command.empty() && command.back() == '\n') {
            command.pop_back();
        }
        if (!command.empty()) {
            names.push_back(command);
        }
        const std::string arguments = ReadSmallFile("/proc/" + pid + "/cmdline");
        // Arguments are separated by null characters: "Z:\g\a.exe", null, "-x" gives "a.exe".
        // Kernel threads have no arguments and add only their "comm" name.
        const std::string first = BaseName(arguments.substr(0, arguments.find('\0')));
        if (!first.empty() && first != command) {
            names.push_back(first);
        }
    }
    closedir(proc);
    return names;
}

} // namespace platform
