#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A Windows program of a few hundred bytes: headers, one resource section, and in it a version resource
// with the given translations and strings (for the first translation). Big enough for the version reader
// to take every path a real program takes, small enough that the fuzzer runs thousands of them a second.
struct SmallProgramVersion
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations; // language, code page
    std::vector<std::pair<std::u16string, std::u16string>> strings;
};

std::vector<std::uint8_t> WriteSmallWindowsProgram(bool wide, const SmallProgramVersion* version);
