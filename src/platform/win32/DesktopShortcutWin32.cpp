#include "platform/DebugLog.h"
#include "platform/DesktopShortcut.h"
#include "platform/win32/ComApartment.h"
#include "platform/win32/WideText.h"

#include <windows.h>
// After windows.h, whose types they use.
#include <shlobj.h>
#include <shobjidl.h>

namespace platform {
namespace {

using win32::ComPointer;

// The name as a file name: the characters Windows refuses in one become "_", and a name of dots only,
// which Windows would cut away, gets one in front.
std::wstring LinkFileName(const std::string& fileName)
{
    std::wstring name;
    for (const wchar_t c : win32::Widen(fileName)) {
        const bool refused = c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos;
        name.push_back(refused ? L'_' : c);
    }
    while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) {
        name.back() = L'_';
    }
    if (name.empty()) {
        name = L"_";
    }
    return name + L".lnk";
}

std::wstring FolderOf(const std::wstring& path)
{
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

bool SaveLink(const std::wstring& target, const std::string& shownName, const std::wstring& linkPath)
{
    ComPointer<IShellLinkW> link;
    HRESULT result =
        ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.OutVoid());
    ComPointer<IPersistFile> file;
    if (SUCCEEDED(result)) {
        link->SetPath(target.c_str());
        link->SetWorkingDirectory(FolderOf(target).c_str());
        link->SetDescription(win32::Widen(shownName).c_str());
        link->SetIconLocation(target.c_str(), 0);
        result = link->QueryInterface(IID_IPersistFile, file.OutVoid());
    }
    if (SUCCEEDED(result)) {
        result = file->Save(linkPath.c_str(), TRUE);
    }
    if (FAILED(result)) {
        DebugLog("创建快捷方式失败 " + win32::ErrorText(static_cast<unsigned long>(result)));
    }
    return SUCCEEDED(result);
}

} // namespace

std::string DesktopFolder()
{
    // The shell's answer, not the old "Shell Folders" value, which the shell keeps only for old programs
    // and may leave stale.
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        return {};
    }
    return win32::WithBackslash(win32::Narrow(folder));
}

ShortcutResult CreateDesktopShortcut(const std::string& targetFile, const std::string& shownName,
                                     const std::string& fileName)
{
    const win32::ComApartment com;
    const std::string desktop = DesktopFolder();
    if (!com.Usable() || desktop.empty()) {
        return ShortcutResult::kFailed;
    }
    const std::wstring linkPath = win32::Widen(desktop) + LinkFileName(fileName);
    if (::GetFileAttributesW(linkPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return ShortcutResult::kAlreadyPresent;
    }
    return SaveLink(win32::Widen(targetFile), shownName, linkPath) ? ShortcutResult::kCreated : ShortcutResult::kFailed;
}

} // namespace platform
