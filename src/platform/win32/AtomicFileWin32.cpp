#include "platform/AtomicFile.h"
#include "platform/TemporaryFileNames.h"
#include "platform/win32/WideText.h"

#include <io.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace platform {
namespace {

using win32::Narrow;
using win32::Widen;

[[noreturn]] void Fail(const std::string& path, const char* what, DWORD error)
{
    throw std::runtime_error("Cannot write the file " + path + ": " + what + " (" + win32::ErrorText(error) + ")");
}

// Whether the process that wrote a leftover temporary file is gone: no process has its number, the one that
// has it has ended, or it started after the file was made (the number went to another process). A
// process that cannot be asked (another user's) counts as at work.
bool WriterIsGone(std::uint32_t processId, const FILETIME& fileCreated)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    }
    DWORD exitCode = 0;
    FILETIME started{}, ended{}, kernel{}, user{};
    const bool gone =
        (::GetExitCodeProcess(process, &exitCode) && exitCode != STILL_ACTIVE) ||
        (::GetProcessTimes(process, &started, &ended, &kernel, &user) && ::CompareFileTime(&started, &fileCreated) > 0);
    ::CloseHandle(process);
    return gone;
}

// A process killed between creating its temporary file and the rename leaves that file behind; each later
// write removes those whose writer has gone. Only plain files: never a folder or a link.
void RemoveAbandonedTemporaries(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    WIN32_FIND_DATAW found{};
    const HANDLE listing = ::FindFirstFileW(Widen(path + ".tmp*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const auto writer = WriterOfTemporaryFile(Narrow(found.cFileName), name);
        if (writer == 0 || writer == ::GetCurrentProcessId() ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            !WriterIsGone(writer, found.ftCreationTime)) {
            continue;
        }
        // A writer at work holds its file without sharing, so this cannot take a file that is in use.
        ::DeleteFileW((Widen(folder) + found.cFileName).c_str());
    } while (::FindNextFileW(listing, &found));
    ::FindClose(listing);
}

// Creates a new temporary file beside the target; CREATE_NEW never reuses what is already there.
HANDLE CreateTemporary(const std::string& path, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporaryFileName(path, ::GetCurrentProcessId(), counter++);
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

void ReplaceFileContents(const std::string& path, std::string_view bytes, FileAccess /*access*/)
{
    RemoveAbandonedTemporaries(path);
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
