#pragma once

#include "launcherrecord/ExecutableRecord.h"

#include <cstdint>
#include <string>
#include <vector>

// The skin package that the embedded record places inside the executable file: nSkinSize bytes from
// nSkinOffset, as they lie there (deciphering and inflating them is the skin reader's work). Empty when
// the record names no skin or the file cannot be read; the reason is logged. The record comes from the
// file's own tail, but its offsets are still checked against the file.
std::vector<std::uint8_t> ReadSkinPackage(const std::string& executablePath, const AExecutableStructure& record);
