#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// What launcher-minires makes of a folder of full game resources.
struct MiniResOptions
{
    std::filesystem::path input;
    std::filesystem::path output;
    // A library's data file is cut into parts of about this size, always at the start of an image.
    std::uint64_t partSize = 512 * 1024;
    // The index file of a library: this many header bytes, then one 32-bit little-endian offset into the
    // data file per image.
    std::uint64_t indexHeader = 48;
    // Written as the description's NamePrefix.
    std::string namePrefix;
    // For a signed publication: the description's "serial" and "expires" (UTC, "2027-01-31T00:00:00Z"),
    // written when given.
    std::optional<std::int64_t> serial;
    std::string expires;
};

struct MiniResSummary
{
    int libraries = 0;
    int parts = 0;
    int plainFiles = 0;
};

// Any input the tool refuses, with a text for the operator.
class MiniResError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The description's file name in the output folder.
inline constexpr const char* kMiniResDescriptionName = "minires.json";

MiniResSummary BuildMiniResources(const MiniResOptions& options);
