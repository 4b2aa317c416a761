/*
 * Classifies a path as the user's own file, something else or missing, and reads the whole content
 * of such a file. OwnerOf looks only at the attributes behind the path, while ReadUserFile opens
 * the file and judges the handle it will read from. Both share IsMissing and IsPlainFile, so they
 * agree on what counts as missing and as plain.
 */
#include "platform/UserFiles.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <stdexcept>

namespace platform {
namespace {

using win32::ErrorText;
using win32::Widen;

[[noreturn]] void Fail(const std::string& path, const char* what, DWORD error)
{
    throw std::runtime_error("Cannot read the file " + path + ": " + what + " (" + ErrorText(error) + ")");
}

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A plain file: no folder, no link or other reparse point, no device.
bool IsPlainFile(DWORD attributes)
{
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

} // namespace

FileOwner OwnerOf(const std::string& path)
{
    // Failures other than a missing path, such as denied access, give Other here, where
    // ReadUserFile throws.
    const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return IsMissing(::GetLastError()) ? FileOwner::Missing : FileOwner::Other;
    }
    return IsPlainFile(attributes) ? FileOwner::User : FileOwner::Other;
}

FileOwner ReadUserFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    // Opened as the link itself, so that a link is seen for what it is and not followed.
    const HANDLE file =
        ::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (IsMissing(error)) {
            return FileOwner::Missing;
        }
        Fail(path, "cannot open it", error);
    }
    // Backup semantics let a folder be opened too, so it ends here as Other and not as an open
    // error. Checking the handle ties the answer to the very file that is read.
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(file, &info) || !IsPlainFile(info.dwFileAttributes) ||
        ::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return FileOwner::Other;
    }
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, chunk, sizeof(chunk), &got, nullptr)) {
            // Taken before CloseHandle, which may overwrite the last error.
            const DWORD error = ::GetLastError();
            ::CloseHandle(file);
            bytes.clear();
            Fail(path, "cannot read it", error);
        }
        // A successful read of zero bytes is the end of the file: 100000 bytes arrive as 65536,
        // 34464 and 0.
        if (got == 0) {
            break;
        }
        bytes.append(chunk, got);
    }
    ::CloseHandle(file);
    return FileOwner::User;
}

} // namespace platform
