#include "platform/ExecutableNote.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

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
    note.resize((note.size() + 3) / 4 * 4);
    note.insert(note.end(), description.begin(), description.end());
    note.resize((note.size() + 3) / 4 * 4);
    return note;
}

Bytes LauncherDescription(std::string_view text)
{
    Bytes description;
    for (const std::uint16_t part : {2, 5, 1, 9}) {
        Put(description, description.size(), part, 2);
    }
    Append(description, Bytes(text.begin(), text.end()));
    description.push_back(0);
    return description;
}

// A little-endian ELF64 file with the notes in one note section (and, optionally, one note segment),
// laid out as: header, notes, section table (null section + note section), program table.
Bytes Elf64(const Bytes& notes, bool withSections, bool withSegment)
{
    Bytes elf(64, 0);
    const char ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(elf.data(), ident, sizeof(ident));
    const size_t notesOffset = 64;
    Append(elf, notes);
    if (withSections) {
        const size_t table = elf.size();
        elf.resize(table + 2 * 64, 0);
        Put(elf, table + 64 + 4, 7, 4); // SHT_NOTE
        Put(elf, table + 64 + 0x18, notesOffset, 8);
        Put(elf, table + 64 + 0x20, notes.size(), 8);
        Put(elf, table + 64 + 0x30, 4, 8);
        Put(elf, 0x28, table, 8);
        Put(elf, 0x3A, 64, 2);
        Put(elf, 0x3C, 2, 2);
    }
    if (withSegment) {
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

TEST(ExecutableNote, FindsTheLauncherNoteAmongOthers)
{
    Bytes notes = NoteEntry("GNU", 3, Bytes(20, 0xAB));
    const Bytes launcher = NoteEntry("Vrenn", platform::kLauncherNoteType, LauncherDescription("游戏登陆器"));
    notes.insert(notes.end(), launcher.begin(), launcher.end());
    for (const auto& [sections, segment] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        const auto note = platform::FindLauncherNote(Elf64(notes, sections, segment));
        ASSERT_TRUE(note.has_value()) << sections << segment;
        EXPECT_EQ(note->description, platform::kLauncherDescription);
        EXPECT_EQ(note->version, (std::array<std::uint16_t, 4>{2, 5, 1, 9}));
    }
}

TEST(ExecutableNote, OtherFilesHaveNone)
{
    const Bytes otherNote = NoteEntry("Vrenn", platform::kLauncherNoteType + 1, LauncherDescription("x"));
    const Bytes otherName = NoteEntry("Vrenm", platform::kLauncherNoteType, LauncherDescription("x"));
    const Bytes unterminated = NoteEntry("Vrenn", platform::kLauncherNoteType, Bytes(12, 'a'));
    for (const Bytes& notes : {otherNote, otherName, unterminated}) {
        EXPECT_FALSE(platform::FindLauncherNote(Elf64(notes, true, true)).has_value());
    }
    Bytes pe(512, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    EXPECT_FALSE(platform::LooksLikeElf(pe));
    EXPECT_FALSE(platform::FindLauncherNote(pe).has_value());
    EXPECT_FALSE(platform::FindLauncherNote({}).has_value());
}

// Headers that point outside the file or claim huge sizes are read as "no note", never past the end.
TEST(ExecutableNote, LyingHeadersAreSafe)
{
    const Bytes launcher = NoteEntry("Vrenn", platform::kLauncherNoteType, LauncherDescription("游戏登陆器"));
    const Bytes good = Elf64(launcher, true, false);
    const size_t table = 64 + launcher.size();
    const struct
    {
        size_t offset;
        std::uint64_t value;
        unsigned width;
    } lies[] = {
        {0x28, 0xFFFFFFFFFFFFFFF0ULL, 8},    // section table beyond the end
        {0x3C, 0xFFFF, 2},                   // too many sections
        {table + 64 + 0x20, 0xFFFFFFFF, 8},  // note section larger than the file
        {table + 64 + 0x18, good.size(), 8}, // note section at the very end
        {64 + 4, 0xFFFFFFF0, 4},             // description size beyond the section
        {64, 0xFFFFFFF0, 4},                 // name size beyond the section
    };
    for (const auto& lie : lies) {
        Bytes bad = good;
        Put(bad, lie.offset, lie.value, lie.width);
        EXPECT_FALSE(platform::FindLauncherNote(bad).has_value()) << lie.offset;
    }
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        platform::FindLauncherNote(truncated);
    }
}

} // namespace
