#include "platform/ExecutableNote.h"

#include "bytes/ByteReader.h"

#include <cstring>

namespace platform {
namespace {

constexpr std::uint32_t kSectionTypeNote = 7; // SHT_NOTE
constexpr std::uint32_t kSegmentTypeNote = 4; // PT_NOTE

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t alignment)
{
    // The outer remainder makes an aligned value add nothing: with alignment 4, 6 becomes 8 and 8
    // stays 8.
    return value + (alignment - value % alignment) % alignment;
}

std::optional<LauncherNote> DecodeDescription(const ByteReader& elf, std::span<const std::uint8_t> description)
{
    if (description.size() < 9) {
        return std::nullopt;
    }
    LauncherNote note;
    const ByteReader fields(description, elf.ByteOrder());
    for (unsigned i = 0; i < 4; ++i) {
        note.version[i] = static_cast<std::uint16_t>(*fields.UnsignedAt(2 * i, 2));
    }
    const auto text = description.subspan(8);
    const void* end = std::memchr(text.data(), 0, text.size());
    if (end == nullptr) {
        return std::nullopt;
    }
    note.description.assign(reinterpret_cast<const char*>(text.data()),
                            static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - text.data()));
    return note;
}

// Walks the notes of one note area.
std::optional<LauncherNote> SearchNotes(const ByteReader& elf, std::uint64_t offset, std::uint64_t size,
                                        std::uint64_t alignment)
{
    if (!elf.Fits(offset, size)) {
        return std::nullopt;
    }
    const ByteReader area = *elf.SubAt(offset, size);
    alignment = alignment == 8 ? 8 : 4;
    std::uint64_t position = 0;
    while (area.Fits(position, 12)) {
        const std::uint64_t nameSize = *area.UnsignedAt(position, 4);
        const std::uint64_t descriptionSize = *area.UnsignedAt(position + 4, 4);
        const std::uint64_t type = *area.UnsignedAt(position + 8, 4);
        const std::uint64_t nameOffset = position + 12;
        if (!area.Fits(nameOffset, RoundUp(nameSize, alignment))) {
            return std::nullopt;
        }
        const std::uint64_t descriptionOffset = nameOffset + RoundUp(nameSize, alignment);
        if (!area.Fits(descriptionOffset, descriptionSize)) {
            return std::nullopt;
        }
        const auto name = *area.BytesAt(nameOffset, nameSize);
        if (type == kLauncherNoteType && nameSize == sizeof(kLauncherNoteName) &&
            std::memcmp(name.data(), kLauncherNoteName, sizeof(kLauncherNoteName)) == 0) {
            return DecodeDescription(elf, *area.BytesAt(descriptionOffset, descriptionSize));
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
    const ByteReader elf(file, file[5] == 2 ? ByteReader::Order::Big : ByteReader::Order::Little);
    const unsigned word = wide ? 8 : 4;

    // Section headers first: they name every note area, even those outside a loaded segment.
    const auto sectionTable = elf.UnsignedAt(wide ? 0x28 : 0x20, word);
    const auto sectionEntrySize = elf.UnsignedAt(wide ? 0x3A : 0x2E, 2);
    const auto sectionCount = elf.UnsignedAt(wide ? 0x3C : 0x30, 2);
    if (sectionTable && sectionEntrySize && sectionCount && *sectionTable != 0 &&
        elf.Fits(*sectionTable, *sectionCount * *sectionEntrySize)) {
        for (std::uint64_t i = 0; i < *sectionCount; ++i) {
            const std::uint64_t entry = *sectionTable + i * *sectionEntrySize;
            const auto type = elf.UnsignedAt(entry + 4, 4);
            const auto offset = elf.UnsignedAt(entry + (wide ? 0x18 : 0x10), word);
            const auto size = elf.UnsignedAt(entry + (wide ? 0x20 : 0x14), word);
            const auto alignment = elf.UnsignedAt(entry + (wide ? 0x30 : 0x20), word);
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
    const auto segmentTable = elf.UnsignedAt(wide ? 0x20 : 0x1C, word);
    const auto segmentEntrySize = elf.UnsignedAt(wide ? 0x36 : 0x2A, 2);
    const auto segmentCount = elf.UnsignedAt(wide ? 0x38 : 0x2C, 2);
    if (segmentTable && segmentEntrySize && segmentCount && *segmentTable != 0 &&
        elf.Fits(*segmentTable, *segmentCount * *segmentEntrySize)) {
        for (std::uint64_t i = 0; i < *segmentCount; ++i) {
            const std::uint64_t entry = *segmentTable + i * *segmentEntrySize;
            const auto type = elf.UnsignedAt(entry, 4);
            const auto offset = elf.UnsignedAt(entry + (wide ? 0x08 : 0x04), word);
            const auto size = elf.UnsignedAt(entry + (wide ? 0x20 : 0x10), word);
            const auto alignment = elf.UnsignedAt(entry + (wide ? 0x30 : 0x1C), word);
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
