/*
 * Checks what the debug log gives a debugger by acting as that debugger. The peer program is
 * started with this process attached to it, a loop answers its debug events until it exits, and
 * the strings it wrote are collected in order. The test compares the whole list, so an extra or
 * split string fails it too.
 */
#include "platform/win32/PeerProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Runs the peer under this process as its debugger and gives the debug output strings it wrote.
std::vector<std::string> DebugOutputOf(const std::wstring& arguments)
{
    std::vector<std::string> strings;
    // Debug events go to the thread that created the process, so the start and the event loop stay
    // in one function.
    PeerProcess peer(arguments, DEBUG_ONLY_THIS_PROCESS);
    if (!peer.Started()) {
        ADD_FAILURE() << "the peer did not start";
        return strings;
    }
    HANDLE process = nullptr;
    for (;;) {
        DEBUG_EVENT event{};
        if (!::WaitForDebugEvent(&event, 30000)) {
            ADD_FAILURE() << "no debug event within 30 s";
            break;
        }
        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            // Kept for reading the peer's memory in later events. The system closes this handle
            // itself once the exit event is continued; the file handles below are ours to close.
            process = event.u.CreateProcessInfo.hProcess;
            if (event.u.CreateProcessInfo.hFile != nullptr) {
                ::CloseHandle(event.u.CreateProcessInfo.hFile);
            }
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr) {
                ::CloseHandle(event.u.LoadDll.hFile);
            }
            break;
        case OUTPUT_DEBUG_STRING_EVENT: {
            const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
            const size_t unit = info.fUnicode ? 2 : 1;
            std::vector<char> bytes(info.nDebugStringLength * unit);
            SIZE_T read = 0;
            ::ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), bytes.size(), &read);
            // ASCII either way; the terminating NUL is not part of the text.
            std::string text;
            // Only the first byte of each unit is taken, so the wide bytes 'O' 0 'K' 0 0 0 give
            // "OK".
            for (size_t i = 0; i < read; i += unit) {
                if (bytes[i] != '\0') {
                    text.push_back(bytes[i]);
                }
            }
            strings.push_back(text);
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            // The first breakpoint is the loader's; other exceptions are the peer's own to handle.
            continueStatus = event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT
                                 ? DBG_CONTINUE
                                 : DBG_EXCEPTION_NOT_HANDLED;
            break;
        default:
            break;
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
        // Tested after the event was continued, because the peer cannot finish exiting while its
        // last event is unanswered.
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            break;
        }
    }
    return strings;
}

TEST(DebugLogWin32, EachLineIsOneDebugOutputStringWithThePrefix)
{
    const std::vector<std::string> strings = DebugOutputOf(L"log \"started 12:00\"");
    EXPECT_EQ(strings, std::vector<std::string>{"[Vrenn] started 12:00"});
}

} // namespace
