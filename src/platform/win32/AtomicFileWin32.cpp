#include "platform/AtomicFile.h"
#include "platform/win32/WideText.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace platform {
namespace {

using win32::Widen;

[[noreturn]] void Fail(const std::string& path, const char* what, DWORD error)
{
    throw std::runtime_error("Cannot write the file " + path + ": " + what + " (" + win32::ErrorText(error) + ")");
}

// Creates a new temporary file beside the target; CREATE_NEW never reuses what is already there.
HANDLE CreateTemporary(const std::string& path, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++);
        const HANDLE file = ::CreateFileW(Widen(tempPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

void ReplaceFileContents(const std::string& path, std::string_view bytes)
{
    std::string tempPath;
    const HANDLE file = CreateTemporary(path, tempPath);
    if (file == INVALID_HANDLE_VALUE) {
        Fail(path, "cannot create a temporary file beside it", ::GetLastError());
    }
    const auto abandon = [&](const char* what) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        ::DeleteFileW(Widen(tempPath).c_str());
        Fail(path, what, error);
    };
    if (!WriteAll(file, bytes)) {
        abandon("cannot write the temporary file");
    }
    if (!::FlushFileBuffers(file)) {
        abandon("cannot flush the temporary file");
    }
    ::CloseHandle(file);
    try {
        RenameOver(tempPath, path);
    } catch (...) {
        ::DeleteFileW(Widen(tempPath).c_str());
        throw;
    }
}

bool FlushToDisk(int descriptor)
{
    const intptr_t handle = ::_get_osfhandle(descriptor);
    return handle != -1 && ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

void RenameOver(const std::string& from, const std::string& to)
{
    const std::wstring source = Widen(from);
    const std::wstring target = Widen(to);
    // ReplaceFileW keeps what belongs to the target: its attributes, its security and its creation time.
    if (::ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return;
    }
    const DWORD error = ::GetLastError();
    // Nothing to replace yet: a plain move, written through so that it is on the disk when we return.
    if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ||
        !::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Fail(to, "cannot rename the new file over it",
             error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ::GetLastError() : error);
    }
}

} // namespace platform
