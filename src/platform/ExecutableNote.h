#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The launcher's own description and version, carried in an ELF note where a Windows program carries a
// version resource. The file-version reader and the packing tool read it; the launcher's entry point
// emits it.
//
// Note: name "Vrenn", type kLauncherNoteType; description: four 16-bit file version parts (major, minor,
// release, build) in the file's byte order, then the UTF-8 description with a terminating NUL, padded.
#define LAUNCHER_NOTE_TYPE 0x4C4E4348
#define LAUNCHER_NOTE_DESCRIPTION "游戏登陆器"
#define LAUNCHER_NOTE_STRINGIZE_(x) #x
#define LAUNCHER_NOTE_STRINGIZE(x) LAUNCHER_NOTE_STRINGIZE_(x)

// A note as assembler text, for a top-level asm statement of a program. Assembler, because the compiler may
// pad and realign a C++ object (the address sanitizer does), and a note must be exact. The section name
// makes the assembler mark it as a note. EXECUTABLE_NOTE_ASM takes the description (a string literal);
// LAUNCHER_NOTE_ASM is the launcher's own.
// clang-format off
#define EXECUTABLE_NOTE_ASM(major, minor, release, build, description)                  \
    ".pushsection .note.launcher, \"a\"\n"                                             \
    ".balign 4\n"                                                                      \
    ".long 2f - 1f\n"                                                                  \
    ".long 4f - 3f\n"                                                                  \
    ".long " LAUNCHER_NOTE_STRINGIZE(LAUNCHER_NOTE_TYPE) "\n"                          \
    "1: .asciz \"Vrenn\"\n"                                                            \
    "2: .balign 4\n"                                                                   \
    "3: .short " LAUNCHER_NOTE_STRINGIZE(major) ", " LAUNCHER_NOTE_STRINGIZE(minor) ", " \
        LAUNCHER_NOTE_STRINGIZE(release) ", " LAUNCHER_NOTE_STRINGIZE(build) "\n"      \
    ".asciz \"" description "\"\n"                                                     \
    "4: .balign 4\n"                                                                   \
    ".popsection\n"
#define LAUNCHER_NOTE_ASM(major, minor, release, build) \
    EXECUTABLE_NOTE_ASM(major, minor, release, build, LAUNCHER_NOTE_DESCRIPTION)
// clang-format on

namespace platform {

inline constexpr char kLauncherNoteName[] = "Vrenn";
inline constexpr std::uint32_t kLauncherNoteType = LAUNCHER_NOTE_TYPE;
inline constexpr std::string_view kLauncherDescription = LAUNCHER_NOTE_DESCRIPTION;

struct LauncherNote
{
    std::array<std::uint16_t, 4> version{};
    std::string description;
};

// The launcher note of an ELF file held in memory; nothing when the bytes are not an ELF file or carry
// no such note. Reads only inside the bytes, whatever the headers claim.
std::optional<LauncherNote> FindLauncherNote(std::span<const std::uint8_t> file);

// Whether the bytes start like an ELF file.
bool LooksLikeElf(std::span<const std::uint8_t> file);

} // namespace platform
