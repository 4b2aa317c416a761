#pragma once

#include <windows.h>

#include <string>

// The test peer (another launcher, a process of its own) started with a command of its own.
class PeerProcess
{
public:
    // `arguments` as they go on the command line after the program; `creationFlags` for CreateProcessW.
    explicit PeerProcess(const std::wstring& arguments, DWORD creationFlags = 0);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return process_ != nullptr; }
    DWORD Id() const { return id_; }
    // The exit code once it ended within the time-out (it is killed otherwise); -1 when it never ran.
    int Wait(DWORD timeoutMs = 30000);
    void Kill();

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Runs the peer to its end and gives its exit code.
int RunPeer(const std::wstring& arguments);
