#include "platform/Folders.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <stdexcept>
#include <vector>

namespace platform {

using win32::Narrow;
using win32::Widen;
using win32::WithBackslash;

char PathDelimiter()
{
    return '\\';
}

std::string ExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A full buffer means the path may have been cut.
        if (length < buffer.size()) {
            return Narrow(std::wstring_view(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableFolder()
{
    const std::string path = ExecutablePath();
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string TempFolder()
{
    // TMP, else TEMP, else USERPROFILE, else the Windows folder; always with a backslash at the end.
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    return length == 0 || length > MAX_PATH ? std::string() : WithBackslash(Narrow(std::wstring_view(buffer, length)));
}

std::string StateFolder()
{
    const std::string folder = TempFolder();
    if (folder.empty()) {
        throw std::runtime_error("the system names no temporary folder");
    }
    return folder;
}

std::string CurrentFolder()
{
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) {
        return {};
    }
    std::wstring buffer(needed, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(needed, buffer.data());
    if (length == 0 || length >= needed) {
        return {};
    }
    buffer.resize(length);
    return WithBackslash(Narrow(buffer));
}

bool SetCurrentFolder(const std::string& folder)
{
    return !folder.empty() && ::SetCurrentDirectoryW(Widen(folder).c_str()) != 0;
}

std::string RuntimeFolder()
{
    // The user's temporary folder lives in the user's profile, closed to other users. Named mutexes and
    // windows need no rendezvous files here, so nothing of ours is kept in it.
    return TempFolder();
}

} // namespace platform
