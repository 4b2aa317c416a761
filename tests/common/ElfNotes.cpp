/*
 * Builds small 64-bit ELF images in memory for tests that read notes: a description is wrapped
 * into a note entry, and the entry is placed behind a file header and made reachable through a
 * section table, a program header table or both. Fields are written at fixed offsets of the ELF
 * format, and the rest stays zero.
 */
#include "common/ElfNotes.h"

#include "platform/ExecutableNote.h"

#include <cstring>
#include <fstream>

namespace elfnotes {

// Writes the lowest byte first, so 0x1234 with width 2 gives 34 12. The buffer grows as needed and
// any gap is filled with zeros; width may be at most 8.
void Put(Bytes& bytes, size_t offset, std::uint64_t value, unsigned width)
{
    if (bytes.size() < offset + width) {
        bytes.resize(offset + width);
    }
    for (unsigned i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Byte by byte: GCC 12 takes a range insert behind a few bytes written by Put for an out-of-bounds copy
// (-Warray-bounds).
void Append(Bytes& bytes, const Bytes& more)
{
    for (const std::uint8_t byte : more) {
        bytes.push_back(byte);
    }
}

Bytes NoteEntry(std::string_view name, std::uint32_t type, const Bytes& description)
{
    Bytes note;
    Put(note, 0, name.size() + 1, 4);
    Put(note, 4, description.size(), 4);
    Put(note, 8, type, 4);
    note.insert(note.end(), name.begin(), name.end());
    note.push_back(0);
    // Name and description are each padded to a multiple of 4, but the sizes in the header stay
    // unpadded. For "Vrenn" the name takes 6 bytes with its zero, so 12 + 6 = 18 grows to 20.
    note.resize((note.size() + 3) / 4 * 4);
    note.insert(note.end(), description.begin(), description.end());
    note.resize((note.size() + 3) / 4 * 4);
    return note;
}

Bytes LauncherDescription(std::string_view text, std::array<std::uint16_t, 4> version)
{
    Bytes description;
    for (const std::uint16_t part : version) {
        // Writing at the current end appends, so the four version parts take the first 8 bytes and
        // the text follows.
        Put(description, description.size(), part, 2);
    }
    Append(description, Bytes(text.begin(), text.end()));
    description.push_back(0);
    return description;
}

Bytes Elf64(const Bytes& notes, bool withSections, bool withSegment)
{
    Bytes elf(64, 0);
    // The ELF mark, then 64-bit class, little-endian order and format version 1, which matches the
    // byte order used by Put.
    const char ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(elf.data(), ident, sizeof(ident));
    const size_t notesOffset = 64;
    Append(elf, notes);
    if (withSections) {
        const size_t table = elf.size();
        // Two entries of 64 bytes: ELF reserves the first as an empty one, so it stays zero and
        // the note section is the second, at table + 64.
        elf.resize(table + 2 * 64, 0);
        Put(elf, table + 64 + 4, 7, 4); // SHT_NOTE
        Put(elf, table + 64 + 0x18, notesOffset, 8);
        Put(elf, table + 64 + 0x20, notes.size(), 8);
        Put(elf, table + 64 + 0x30, 4, 8);
        // The file header gets the table's offset, entry size and entry count; without these a
        // reader would not find the section.
        Put(elf, 0x28, table, 8);
        Put(elf, 0x3A, 64, 2);
        Put(elf, 0x3C, 2, 2);
    }
    if (withSegment) {
        // Taken from the current size, so with both tables this one follows the sections.
        const size_t table = elf.size();
        elf.resize(table + 56, 0);
        Put(elf, table, 4, 4); // PT_NOTE
        Put(elf, table + 0x08, notesOffset, 8);
        Put(elf, table + 0x20, notes.size(), 8);
        Put(elf, table + 0x30, 4, 8);
        Put(elf, 0x20, table, 8);
        Put(elf, 0x36, 56, 2);
        Put(elf, 0x38, 1, 2);
    }
    return elf;
}

void WriteElfWithNote(const std::filesystem::path& path, std::string_view description,
                      std::array<std::uint16_t, 4> version)
{
    // The note is reachable through its section alone, as no program header is written.
    const Bytes elf =
        Elf64(NoteEntry("Vrenn", platform::kLauncherNoteType, LauncherDescription(description, version)), true, false);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(elf.data()), static_cast<std::streamsize>(elf.size()));
}

} // namespace elfnotes
