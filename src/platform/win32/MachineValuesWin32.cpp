/*
 * Reads and writes single values under HKEY_LOCAL_MACHINE, exchanging them with the caller as text
 * even where the registry holds a number. Each public function opens a MachineKey for the one
 * call, and its destructor closes it. A read gives nullopt when the key cannot be opened, but an
 * empty string when the value is absent or of another type.
 */
#include "platform/MachineValues.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <charconv>
#include <climits>

namespace platform {
namespace {

using win32::Widen;

// HKEY_LOCAL_MACHINE's key, opened for full access and created when missing. A leading backslash, as the
// key paths are written, means the root itself. Always the 32-bit view: launchers have been 32-bit
// programs, and a 64-bit build must find and keep the game folder where they do.
class MachineKey
{
public:
    explicit MachineKey(const std::string& keyPath)
    {
        std::wstring path = Widen(keyPath);
        while (!path.empty() && path.front() == L'\\') {
            path.erase(0, 1);
        }
        // Reads come through here too, so they also need full access and create a missing key.
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key_, nullptr) != ERROR_SUCCESS) {
            // Null marks a key that did not open; both callers test for it before use and the
            // destructor skips it.
            key_ = nullptr;
        }
    }
    ~MachineKey()
    {
        if (key_ != nullptr) {
            ::RegCloseKey(key_);
        }
    }
    MachineKey(const MachineKey&) = delete;
    MachineKey& operator=(const MachineKey&) = delete;

    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The whole text must be one number that fits 32 bits: "-12" passes, while "", "+5", "12a" and
// "2147483648" give nullopt.
std::optional<std::int32_t> DecimalInteger(const std::string& text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, 10);
    if (error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::string ReadText(HKEY key, const std::wstring& name)
{
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer given, this call only fetches the type and the size in bytes.
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};
    }
    // "abc" stored with its NUL takes 8 bytes, so the buffer gets 5 characters. The second call
    // sets size back to 8, the text is cut to 4, and dropping the NUL leaves 3.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    // The stored text may or may not end in NULs; they are not part of it.
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return win32::Narrow(text);
}

// A stored 0xFFFFFFFF comes back as "-1", the form DecimalInteger accepts when writing.
std::string ReadInteger(HKEY key, const std::wstring& name)
{
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        return {};
    }
    // Stored as a signed 32-bit integer.
    return std::to_string(static_cast<std::int32_t>(value));
}

} // namespace

std::optional<std::string> ReadMachineValue(const std::string& keyPath, const std::string& valueName,
                                            MachineValueKind kind)
{
    const MachineKey key(keyPath);
    if (key.Get() == nullptr) {
        return std::nullopt;
    }
    const std::wstring name = Widen(valueName);
    return kind == MachineValueKind::kInteger ? ReadInteger(key.Get(), name) : ReadText(key.Get(), name);
}

bool WriteMachineValue(const std::string& keyPath, const std::string& valueName, MachineValueKind kind,
                       const std::string& text)
{
    std::optional<std::int32_t> number;
    // Checked before the key is opened, so text that is no integer does not create a key.
    if (kind == MachineValueKind::kInteger && !(number = DecimalInteger(text))) {
        return false;
    }
    const MachineKey key(keyPath);
    if (key.Get() == nullptr) {
        return false;
    }
    const std::wstring name = Widen(valueName);
    if (number) {
        const auto value = static_cast<DWORD>(*number);
        return ::RegSetValueExW(key.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                sizeof(value)) == ERROR_SUCCESS;
    }
    const std::wstring wide = Widen(text);
    // The size is in bytes and counts the terminating NUL: "abc" gives 8.
    const auto bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()), bytes) ==
           ERROR_SUCCESS;
}

} // namespace platform
