// Another launcher for the platform tests, as a process of its own:
//   lock <mutex name>   exit code: the state of the instance lock (0 acquired, 1 held elsewhere, 2 failed)
//   hold <mutex name>   takes the lock and keeps it until killed
//   raise               exit code: how many running launchers were raised
//   log <text>          writes the text to the debug log
//   ... command-line    writes its command line, UTF-8, to "command-line.txt" in its current folder
#include "platform/DebugLog.h"
#include "platform/SingleInstance.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <fstream>
#include <string>

namespace {

std::string Utf8(const wchar_t* wide)
{
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    return text;
}

} // namespace

int main()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr || count < 2) {
        return 100;
    }
    // Started as the game client is, behind an unquoted folder path that may hold spaces.
    for (int i = 1; i < count; ++i) {
        if (std::wstring_view(arguments[i]) == L"command-line") {
            std::ofstream("command-line.txt", std::ios::binary) << Utf8(::GetCommandLineW());
            return 0;
        }
    }
    const std::wstring command = arguments[1];
    const std::string argument = count > 2 ? Utf8(arguments[2]) : std::string();
    if (command == L"lock") {
        return static_cast<int>(platform::InstanceLock(argument).GetState());
    }
    if (command == L"hold") {
        platform::InstanceLock lock(argument);
        ::Sleep(INFINITE);
    }
    if (command == L"raise") {
        return platform::RaiseRunningLaunchers();
    }
    if (command == L"log") {
        DebugLog(argument);
        return 0;
    }
    return 101;
}
