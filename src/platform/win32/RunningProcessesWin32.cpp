/*
 * Lists the executable names from one snapshot of the running processes; a program running twice
 * appears twice, and a failed snapshot gives an empty list.
 */
#include "platform/RunningProcesses.h"
#include "platform/win32/WideText.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

namespace platform {

std::vector<std::string> RunningProcessNames()
{
    std::vector<std::string> names;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return names;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set first.
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        names.push_back(win32::Narrow(entry.szExeFile));
    }
    ::CloseHandle(snapshot);
    return names;
}

} // namespace platform
