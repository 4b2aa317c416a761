#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The rules every micro-client resource description keeps. The launcher refuses a description that breaks
// one of them whole, and launcher-minires refuses to write one, so both call the same function.
namespace miniresformat {

inline constexpr std::uint64_t kMaxDocumentBytes = 64ULL * 1024 * 1024;
inline constexpr std::size_t kMaxImageFiles = 4096;
// Part numbers travel as 16-bit numbers in places: more would alias.
inline constexpr std::size_t kMaxParts = 65536;
inline constexpr std::size_t kMaxImages = 4 * 1024 * 1024;
inline constexpr std::uint64_t kMaxPartBytes = 64ULL * 1024 * 1024;
// Part bounds are 32-bit offsets into the library's data file.
inline constexpr std::uint64_t kMaxLibraryBytes = 0xFFFFFFFFULL;
inline constexpr std::size_t kMaxPlainFiles = 262144;
inline constexpr std::uint64_t kMaxPlainFileBytes = 1024ULL * 1024 * 1024;
// A request carries at most 200 bytes of name.
inline constexpr std::size_t kMaxNameBytes = 200;

// A part's bytes in the library's data file: [start, end).
struct PartBounds
{
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

struct LibraryOutline
{
    // UTF-8, relative to the game folder.
    std::string name;
    std::vector<PartBounds> parts;
    std::size_t imageCount = 0;
};

struct PlainFileOutline
{
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t packedSize = 0;
};

// What the rules look at in a description.
struct DescriptionOutline
{
    std::vector<LibraryOutline> libraries;
    std::vector<PlainFileOutline> plainFiles;
};

// Empty when `name` (UTF-8) may become a path below the game folder and part of an address: relative, "/"
// or "\" between non-empty components, none of them "." or "..", no ":" (drive letters, streams), no
// control character or DEL, at most kMaxNameBytes. Otherwise what is wrong with it.
std::string NameProblem(std::string_view name);

// The key a library is found by: its name without the extension, ASCII letters in upper case. Two
// libraries with the same key cannot both be served.
std::string LibraryKey(std::string_view name);

// Empty when the description keeps every rule, otherwise the first rule it breaks, with the entry's place
// ("ImageFiles[3] \"Data/Hum.wzl\": ...").
std::string DescriptionProblem(const DescriptionOutline& outline);

} // namespace miniresformat
