#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// Small ELF files carrying notes, made in memory: the launcher's description note that the file-version
// reader looks for, as the linker would lay it out.
namespace elfnotes {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& bytes, size_t offset, std::uint64_t value, unsigned width);
void Append(Bytes& bytes, const Bytes& more);
Bytes NoteEntry(std::string_view name, std::uint32_t type, const Bytes& description);
// The launcher note's description: version 2.5.1.9 unless given, then the text.
Bytes LauncherDescription(std::string_view text, std::array<std::uint16_t, 4> version = {2, 5, 1, 9});
// A little-endian ELF64 file with the notes in one note section (and, optionally, one note segment),
// laid out as: header, notes, section table (null section + note section), program table.
Bytes Elf64(const Bytes& notes, bool withSections, bool withSegment);
// An ELF file whose launcher note carries the description and version, written to the path.
void WriteElfWithNote(const std::filesystem::path& path, std::string_view description,
                      std::array<std::uint16_t, 4> version);

} // namespace elfnotes
