#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Reader of the version resource of a Windows program (PE file) held in memory: resource directory ->
// RT_VERSION -> VS_VERSIONINFO -> the first entry of "VarFileInfo\Translation" -> the matching string
// table of "StringFileInfo". Every read stays inside the bytes whatever the headers claim; damaged input
// gives nothing. The same on every system, since the game's programs are Windows programs wherever the
// launcher runs.
namespace platform {

struct PeVersionStrings
{
    // Language (low 16 bits) and code page (high 16 bits) of the first translation, as 8 upper-case
    // hexadecimal digits, language first: "080404B0".
    std::string translation;
    // The string table of that translation in file order: key and value, UTF-8.
    std::vector<std::pair<std::string, std::string>> strings;

    // The value of the key; empty when the table lacks it.
    std::string Find(const std::string& key) const;
};

// Nothing when the bytes are no PE file, carry no version resource, no translation entry or no string table
// for it, or are damaged.
std::optional<PeVersionStrings> ReadPeVersionStrings(std::span<const std::uint8_t> file);

// Whether the bytes start like a Windows program (the "MZ" mark).
bool LooksLikeWindowsProgram(std::span<const std::uint8_t> file);

} // namespace platform
