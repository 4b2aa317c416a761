/*
 * Starts the peer program that lies beside the test executable, waits for its exit code and ends
 * it if it is still running. The process handle stays open until the destructor, so the peer's
 * number is not given to another process meanwhile.
 */
#include "platform/win32/PeerProcess.h"

#include "platform/Folders.h"

#include <vector>

namespace {

std::wstring PeerPath()
{
    const std::string folder = platform::ExecutableFolder() + LAUNCHER_TEST_PEER;
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, wide.data(), length);
    // The length counted the terminating NUL, which must not end up inside the path.
    wide.resize(wide.size() - 1);
    return wide;
}

} // namespace

PeerProcess::PeerProcess(const std::wstring& arguments, DWORD creationFlags)
{
    const std::wstring program = PeerPath();
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    // CreateProcessW may write to the command line, so it gets its own NUL-terminated buffer.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                         &startup, &info)) {
        ::CloseHandle(info.hThread);
        process_ = info.hProcess;
        id_ = info.dwProcessId;
    }
}

PeerProcess::~PeerProcess()
{
    if (process_ != nullptr) {
        Kill();
        ::CloseHandle(process_);
    }
}

// Gives -1 when the peer never started or was ended for running past the timeout, otherwise its
// exit code.
int PeerProcess::Wait(DWORD timeoutMs)
{
    if (process_ == nullptr) {
        return -1;
    }
    if (::WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        Kill();
        return -1;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
}

void PeerProcess::Kill()
{
    // A wait of zero only asks whether the peer still runs. Termination is asynchronous, hence the
    // second wait.
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_, 99);
        ::WaitForSingleObject(process_, INFINITE);
    }
}

int RunPeer(const std::wstring& arguments)
{
    PeerProcess peer(arguments);
    return peer.Wait();
}
