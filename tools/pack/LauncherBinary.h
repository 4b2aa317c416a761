#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The launcher that the operator packs.
struct LauncherBinary
{
    std::vector<std::uint8_t> original; // the launcher as built, without anything appended
    std::string description;            // what was recognised, for the operator
    bool wasPacked = false;             // the file given was a packed copy; `original` is its launcher part
};

// Reads and recognises a launcher: an ELF file must carry the launcher note ("游戏登陆器"); a Windows
// program must have a PE header and no certificate table (it is signed after packing, never before).
// A packed copy is accepted too: its appended data is dropped and it is packed again from its original
// size. Throws PackError saying what did not hold.
LauncherBinary LoadLauncherBinary(const std::string& path);
