/*
 * Finds the launcher's note in the bytes of an ELF file and decodes its version parts and text.
 * FindLauncherNote takes word size and byte order from the identification bytes, then walks the
 * section headers and, if they yield nothing, the program headers. Each note area it meets goes to
 * SearchNotes, which hands a matching note to DecodeDescription. Integers are read through
 * ElfBytes, where an offset outside the range gives an empty result.
 */
#include "platform/ExecutableNote.h"

#include <cstring>

namespace platform {
namespace {

constexpr std::uint32_t kSectionTypeNote = 7; // SHT_NOTE
constexpr std::uint32_t kSegmentTypeNote = 4; // PT_NOTE

// Reads integers of either byte order from the file, refusing anything outside it.
class ElfBytes
{
public:
    ElfBytes(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    bool Fits(std::uint64_t offset, std::uint64_t length) const
    {
        // Testing against the remaining bytes avoids the sum offset + length, which could wrap for
        // large header values. With 100 bytes, offset 96 and length 8 fail because only 4 remain.
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }

    std::optional<std::uint64_t> Unsigned(std::uint64_t offset, unsigned width) const
    {
        if (!Fits(offset, width)) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) {
            // At width 4 the first byte is shifted by 0 in a little-endian file and by 24 in a
            // big-endian one.
            const unsigned shift = 8 * (bigEndian_ ? width - 1 - i : i);
            value |= static_cast<std::uint64_t>(bytes_[offset + i]) << shift;
        }
        return value;
    }

    // Checks nothing itself, so callers must have shown with Fits that the range lies inside.
    std::span<const std::uint8_t> Slice(std::uint64_t offset, std::uint64_t length) const
    {
        return bytes_.subspan(offset, length);
    }

    bool BigEndian() const { return bigEndian_; }

private:
    std::span<const std::uint8_t> bytes_;
    bool bigEndian_;
};

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t alignment)
{
    // The outer remainder makes an aligned value add nothing: with alignment 4, 6 becomes 8 and 8
    // stays 8.
    return value + (alignment - value % alignment) % alignment;
}

std::optional<LauncherNote> DecodeDescription(const ElfBytes& elf, std::span<const std::uint8_t> description)
{
    // Four 2-byte version parts and at least the NUL of an empty text make 9 bytes.
    if (description.size() < 9) {
        return std::nullopt;
    }
    LauncherNote note;
    const ElfBytes fields(description, elf.BigEndian());
    for (unsigned i = 0; i < 4; ++i) {
        note.version[i] = static_cast<std::uint16_t>(*fields.Unsigned(2 * i, 2));
    }
    const auto text = description.subspan(8);
    // The text ends at its first NUL, so padding behind it is ignored; without a NUL the note is
    // refused.
    const void* end = std::memchr(text.data(), 0, text.size());
    if (end == nullptr) {
        return std::nullopt;
    }
    note.description.assign(reinterpret_cast<const char*>(text.data()),
                            static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - text.data()));
    return note;
}

// Walks the notes of one note area.
std::optional<LauncherNote> SearchNotes(const ElfBytes& elf, std::uint64_t offset, std::uint64_t size,
                                        std::uint64_t alignment)
{
    if (!elf.Fits(offset, size)) {
        return std::nullopt;
    }
    const ElfBytes area(elf.Slice(offset, size), elf.BigEndian());
    // Any value but 8, such as 0 or 1, counts as 4, which also keeps RoundUp from dividing by
    // zero.
    alignment = alignment == 8 ? 8 : 4;
    std::uint64_t position = 0;
    // A note header is three 4-byte fields: name size, description size and type.
    while (area.Fits(position, 12)) {
        const std::uint64_t nameSize = *area.Unsigned(position, 4);
        const std::uint64_t descriptionSize = *area.Unsigned(position + 4, 4);
        const std::uint64_t type = *area.Unsigned(position + 8, 4);
        const std::uint64_t nameOffset = position + 12;
        if (!area.Fits(nameOffset, RoundUp(nameSize, alignment))) {
            return std::nullopt;
        }
        const std::uint64_t descriptionOffset = nameOffset + RoundUp(nameSize, alignment);
        // Only the bare size has to fit, so a last note without trailing padding is accepted;
        // position then passes the end and the loop stops.
        if (!area.Fits(descriptionOffset, descriptionSize)) {
            return std::nullopt;
        }
        const auto name = area.Slice(nameOffset, nameSize);
        // sizeof counts the NUL, so the name size must be 6; testing it first keeps memcmp inside
        // the name.
        if (type == kLauncherNoteType && nameSize == sizeof(kLauncherNoteName) &&
            std::memcmp(name.data(), kLauncherNoteName, sizeof(kLauncherNoteName)) == 0) {
            return DecodeDescription(elf, area.Slice(descriptionOffset, descriptionSize));
        }
        const std::uint64_t next = descriptionOffset + RoundUp(descriptionSize, alignment);
        if (next <= position) {
            return std::nullopt;
        }
        position = next;
    }
    return std::nullopt;
}

} // namespace

bool LooksLikeElf(std::span<const std::uint8_t> file)
{
    // Byte 4 tells 32-bit (1) from 64-bit (2) files, byte 5 little-endian (1) from big-endian (2).
    return file.size() >= 16 && file[0] == 0x7F && file[1] == 'E' && file[2] == 'L' && file[3] == 'F' &&
           (file[4] == 1 || file[4] == 2) && (file[5] == 1 || file[5] == 2);
}

std::optional<LauncherNote> FindLauncherNote(std::span<const std::uint8_t> file)
{
    if (!LooksLikeElf(file)) {
        return std::nullopt;
    }
    const bool wide = file[4] == 2;
    const ElfBytes elf(file, file[5] == 2);
    const unsigned word = wide ? 8 : 4;

    // Section headers first: they name every note area, even those outside a loaded segment.
    const auto sectionTable = elf.Unsigned(wide ? 0x28 : 0x20, word);
    const auto sectionEntrySize = elf.Unsigned(wide ? 0x3A : 0x2E, 2);
    const auto sectionCount = elf.Unsigned(wide ? 0x3C : 0x30, 2);
    if (sectionTable && sectionEntrySize && sectionCount && *sectionTable != 0 &&
        elf.Fits(*sectionTable, *sectionCount * *sectionEntrySize)) {
        for (std::uint64_t i = 0; i < *sectionCount; ++i) {
            const std::uint64_t entry = *sectionTable + i * *sectionEntrySize;
            const auto type = elf.Unsigned(entry + 4, 4);
            const auto offset = elf.Unsigned(entry + (wide ? 0x18 : 0x10), word);
            const auto size = elf.Unsigned(entry + (wide ? 0x20 : 0x14), word);
            const auto alignment = elf.Unsigned(entry + (wide ? 0x30 : 0x20), word);
            // Leaves only this loop, so the segments below are still tried.
            if (!type || !offset || !size || !alignment) {
                break;
            }
            if (*type == kSectionTypeNote) {
                if (auto note = SearchNotes(elf, *offset, *size, *alignment)) {
                    return note;
                }
            }
        }
    }

    // A file stripped of its section headers still has its note segments.
    const auto segmentTable = elf.Unsigned(wide ? 0x20 : 0x1C, word);
    const auto segmentEntrySize = elf.Unsigned(wide ? 0x36 : 0x2A, 2);
    const auto segmentCount = elf.Unsigned(wide ? 0x38 : 0x2C, 2);
    if (segmentTable && segmentEntrySize && segmentCount && *segmentTable != 0 &&
        elf.Fits(*segmentTable, *segmentCount * *segmentEntrySize)) {
        for (std::uint64_t i = 0; i < *segmentCount; ++i) {
            const std::uint64_t entry = *segmentTable + i * *segmentEntrySize;
            // The type is a program header's first field, while a section header has its name
            // field before it.
            const auto type = elf.Unsigned(entry, 4);
            const auto offset = elf.Unsigned(entry + (wide ? 0x08 : 0x04), word);
            const auto size = elf.Unsigned(entry + (wide ? 0x20 : 0x10), word);
            const auto alignment = elf.Unsigned(entry + (wide ? 0x30 : 0x1C), word);
            if (!type || !offset || !size || !alignment) {
                break;
            }
            if (*type == kSegmentTypeNote) {
                if (auto note = SearchNotes(elf, *offset, *size, *alignment)) {
                    return note;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace platform
