/*
 * Opens or creates a file for appending and keeps its Win32 handle, stored as an integer, from
 * construction to destruction. The constructor takes the starting size from the file and Append
 * adds what each write reports, so size_ is that length plus this object's own writes. Failures to
 * open, measure or write leave through Fail as std::runtime_error.
 */
#include "platform/AppendFile.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <stdexcept>

namespace platform {
namespace {

using win32::ErrorText;
using win32::Widen;

[[noreturn]] void Fail(const std::string& path, const char* what, DWORD error)
{
    throw std::runtime_error("Cannot write the file " + path + ": " + what + " (" + ErrorText(error) + ")");
}

HANDLE HandleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

AppendFile::AppendFile(const std::string& path) : path_(path), handle_(0)
{
    // Not inheritable (no security attributes); shared, so that a player can read it and the next
    // rotation can rename it while a viewer has it open.
    const HANDLE file =
        ::CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail(path, "cannot open it", ::GetLastError());
    }
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(file, &size)) {
        // Saved before CloseHandle, which may change the last error. The destructor does not run
        // when the constructor throws, so the handle has to be closed here.
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        Fail(path, "cannot read its size", error);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

AppendFile::~AppendFile()
{
    ::CloseHandle(HandleOf(handle_));
}

void AppendFile::Append(std::string_view bytes)
{
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(HandleOf(handle_), bytes.data(), chunk, &written, nullptr)) {
            Fail(path_, "cannot append to it", ::GetLastError());
        }
        // Advances by what was really written; if a later chunk fails, the earlier ones stay in
        // the file and in size_.
        bytes.remove_prefix(written);
        size_ += written;
    }
}

} // namespace platform
