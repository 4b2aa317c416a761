#include "platform/FileVersion.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace platform {
namespace {

// The string of the block under the query path, empty when the block has none.
std::string QueryString(std::vector<BYTE>& block, const std::wstring& path)
{
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr || length == 0) {
        return {};
    }
    std::wstring_view text(static_cast<const wchar_t*>(value), length);
    // The length may count the terminating NUL.
    while (!text.empty() && text.back() == L'\0') {
        text.remove_suffix(1);
    }
    return win32::Narrow(text);
}

} // namespace

FileVersionStrings ReadFileVersionStrings(const std::string& path)
{
    FileVersionStrings strings;
    const std::wstring file = win32::Widen(path);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) {
        return strings;
    }
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, block.data())) {
        return strings;
    }
    void* translations = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translations, &length) ||
        length < 2 * sizeof(WORD)) {
        return strings;
    }
    // The first translation: language, then code page, as 8 upper-case hexadecimal digits.
    const auto* first = static_cast<const WORD*>(translations);
    wchar_t table[16];
    std::swprintf(table, 16, L"%04X%04X", first[0], first[1]);
    const std::wstring prefix = std::wstring(L"\\StringFileInfo\\") + table + L"\\";
    strings.description = QueryString(block, prefix + L"FileDescription");
    strings.version = QueryString(block, prefix + L"FileVersion");
    return strings;
}

} // namespace platform
