#include "platform/ProgramStart.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// The processes started here, by id, with the handle that keeps the id from being reused while we ask.
std::mutex g_startedLock;
std::map<std::int64_t, HANDLE> g_started;

} // namespace

StartedProgram StartProgram(const ProgramStart& start)
{
    StartedProgram result;
    const std::wstring program = win32::Widen(start.program);
    // CreateProcessW may write into the command line; it is passed otherwise as it is, not rebuilt.
    std::wstring commandLine = win32::Widen(start.commandLine);
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    const std::wstring folder = win32::Widen(start.folder);

    // Our own start-up information with the game client's window settings: show-window value 5 and the
    // console fill attribute 0x18, of which only the fill attribute is marked as in use, as the client
    // has always been started.
    STARTUPINFOW startup{};
    ::GetStartupInfoW(&startup);
    startup.wShowWindow = SW_SHOW;
    startup.dwFlags = STARTF_USEFILLATTRIBUTE;
    startup.dwFillAttribute = 0x18;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        result.errorCode = static_cast<int>(::GetLastError());
        return result;
    }
    ::CloseHandle(process.hThread);
    result.started = true;
    result.processId = process.dwProcessId;
    const std::lock_guard<std::mutex> lock(g_startedLock);
    g_started[result.processId] = process.hProcess;
    return result;
}

bool ProgramRunning(std::int64_t processId)
{
    const std::lock_guard<std::mutex> lock(g_startedLock);
    const auto found = g_started.find(processId);
    if (found == g_started.end()) {
        return false;
    }
    if (::WaitForSingleObject(found->second, 0) == WAIT_TIMEOUT) {
        return true;
    }
    ::CloseHandle(found->second);
    g_started.erase(found);
    return false;
}

} // namespace platform
