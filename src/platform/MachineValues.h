#pragma once

#include <optional>
#include <string>

// Values kept for all users of the machine under a key path (the Windows registry under HKEY_LOCAL_MACHINE;
// elsewhere one INI file under the user's XDG config folder, one section per key path, written atomically).
// Texts are UTF-8.
namespace platform {

enum class MachineValueKind
{
    kText = 1,
    // An integer, carried as decimal text in both directions.
    kInteger = 2,
};

// Opens the key for full access, creating it when missing, and reads the value. Nothing when the key
// cannot be opened; the empty text when the value is missing (or is not of the kind).
std::optional<std::string> ReadMachineValue(const std::string& keyPath, const std::string& valueName,
                                            MachineValueKind kind);

// Opens the key for full access, creating it when missing, and writes the value. False when the key
// cannot be opened or written, or when an integer value is not a decimal integer.
bool WriteMachineValue(const std::string& keyPath, const std::string& valueName, MachineValueKind kind,
                       const std::string& text);

} // namespace platform
