/*
 * Builds small ELF images in memory and checks which of them yield a launcher note. The helpers
 * make a note entry, wrap the entries in a file with a section table, a segment table or both, and
 * overwrite single header fields. One test covers finding the note, one covers near misses and
 * other formats, and one covers headers that contradict the file's real size.
 */
#include "platform/ExecutableNote.h"

#include "common/ElfNotes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace elfnotes;

TEST(ExecutableNote, FindsTheLauncherNoteAmongOthers)
{
    // A foreign note goes first, so the search has to step over its name and 20-byte description
    // to reach the launcher's.
    Bytes notes = NoteEntry("GNU", 3, Bytes(20, 0xAB));
    const Bytes launcher = NoteEntry("Vrenn", platform::kLauncherNoteType, LauncherDescription("游戏登陆器"));
    notes.insert(notes.end(), launcher.begin(), launcher.end());
    // The note must be found through sections alone, through segments alone, and when both lead to
    // it.
    for (const auto& [sections, segment] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        const auto note = platform::FindLauncherNote(Elf64(notes, sections, segment));
        ASSERT_TRUE(note.has_value()) << sections << segment;
        EXPECT_EQ(note->description, platform::kLauncherDescription);
        EXPECT_EQ(note->version, (std::array<std::uint16_t, 4>{2, 5, 1, 9}));
    }
}

TEST(ExecutableNote, OtherFilesHaveNone)
{
    // Each of these misses by one thing: the type is one too high, the name differs in its last
    // letter, or the description has no terminating zero.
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
    // Sections only, so that no segment offers a second way to the note when a section field is
    // spoiled.
    const Bytes good = Elf64(launcher, true, false);
    // The notes follow the 64-byte file header and the section table follows them. Its entries are
    // 64 bytes as well, so table + 64 is the second one, which describes the notes.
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
        // A fresh copy each time, so that exactly one field lies.
        Bytes bad = good;
        Put(bad, lie.offset, lie.value, lie.width);
        EXPECT_FALSE(platform::FindLauncherNote(bad).has_value()) << lie.offset;
    }
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        // No result is expected here; the call only has to return for every length tried.
        platform::FindLauncherNote(truncated);
    }
}

} // namespace
