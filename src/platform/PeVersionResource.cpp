#include "platform/PeVersionResource.h"

#include "bytes/ByteReader.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace platform {
namespace {

constexpr std::uint32_t kResourceTypeVersion = 16; // RT_VERSION
constexpr std::uint32_t kResourceDirectoryIndex = 2;

// The parts of a section header needed to turn an address in the loaded image into a file
// position.
struct Section
{
    std::uint32_t virtualAddress;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// Where the data at a relative virtual address lies in the file.
std::optional<std::uint64_t> FileOffsetOf(const std::vector<Section>& sections, std::uint32_t rva)
{
    for (const Section& section : sections) {
        // The first test keeps the subtraction from wrapping. A section at 0x3000 with rawOffset
        // 0x1200 puts rva 0x3010 at file offset 0x1210; an address past the raw data has no bytes
        // in the file and finds nothing.
        if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize) {
            return static_cast<std::uint64_t>(section.rawOffset) + (rva - section.virtualAddress);
        }
    }
    return std::nullopt;
}

std::uint64_t Align4(std::uint64_t value)
{
    // 5 becomes 8, and 8 stays 8.
    return (value + 3) & ~std::uint64_t{3};
}

// Expects a code point up to 0x10FFFF that is no surrogate, which Utf16Text ensures. U+6E38 takes
// the three-byte branch and gives E6 B8 B8.
void AppendUtf8(std::string& text, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// A NUL-terminated UTF-16 text from the offset, stopping at the end of the view; its UTF-8 form and the
// offset just past its terminator (or the end). Lone surrogates become U+FFFD.
std::pair<std::string, std::uint64_t> Utf16Text(const ByteReader& view, std::uint64_t offset)
{
    std::string text;
    while (auto unit = view.U16At(offset)) {
        offset += 2;
        if (*unit == 0) {
            break;
        }
        std::uint32_t codePoint = *unit;
        if (codePoint >= 0xD800 && codePoint < 0xDC00) {
            const auto low = view.U16At(offset);
            if (low && *low >= 0xDC00 && *low < 0xE000) {
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*low - 0xDC00);
                offset += 2;
            } else {
                codePoint = 0xFFFD;
            }
        } else if (codePoint >= 0xDC00 && codePoint < 0xE000) {
            codePoint = 0xFFFD;
        }
        AppendUtf8(text, codePoint);
    }
    return {text, offset};
}

// One node of the version information tree: wLength, wValueLength, wType, the key, the value and the
// children, each part aligned to 4 bytes from the start of the block.
struct VersionNode
{
    std::string key;
    // Offsets count from the start of the whole block, not of this node.
    std::uint64_t valueOffset = 0;
    std::uint64_t valueBytes = 0;
    bool textValue = false;
    std::uint64_t childrenOffset = 0;
    // Just past the node's last byte, before any padding.
    std::uint64_t end = 0;
};

std::optional<VersionNode> ReadNode(const ByteReader& block, std::uint64_t offset, std::uint64_t limit)
{
    const auto length = block.U16At(offset);
    const auto valueLength = block.U16At(offset + 2);
    const auto type = block.U16At(offset + 4);
    if (!length || !valueLength || !type || *length < 6 || *length > limit - offset) {
        return std::nullopt;
    }
    VersionNode node;
    node.end = offset + *length;
    const ByteReader inside = *block.SubAt(0, node.end);
    auto [key, afterKey] = Utf16Text(inside, offset + 6);
    node.key = std::move(key);
    node.textValue = *type == 1;
    node.valueOffset = std::min<std::uint64_t>(Align4(afterKey), node.end);
    // Text values count characters, binary ones bytes.
    node.valueBytes =
        std::min<std::uint64_t>(node.textValue ? *valueLength * 2ull : *valueLength, node.end - node.valueOffset);
    node.childrenOffset = std::min<std::uint64_t>(Align4(node.valueOffset + node.valueBytes), node.end);
    return node;
}

// The children of a node, in file order; a damaged child ends the list.
std::vector<VersionNode> Children(const ByteReader& block, const VersionNode& parent)
{
    std::vector<VersionNode> children;
    std::uint64_t offset = parent.childrenOffset;
    while (offset < parent.end && parent.end - offset >= 6) {
        const auto child = ReadNode(block, offset, parent.end);
        if (!child) {
            break;
        }
        children.push_back(*child);
        offset = Align4(child->end);
    }
    return children;
}

// The pointer points into the given vector, so the caller must keep that vector alive and
// unchanged while using it.
const VersionNode* ChildNamed(const std::vector<VersionNode>& children, const std::string& key)
{
    for (const VersionNode& child : children) {
        if (SameAsciiName(child.key, key)) {
            return &child;
        }
    }
    return nullptr;
}

std::optional<PeVersionStrings> ReadVersionBlock(const ByteReader& block)
{
    const auto root = ReadNode(block, 0, block.Size());
    if (!root || root->key != "VS_VERSION_INFO") {
        return std::nullopt;
    }
    const auto sections = Children(block, *root);

    const VersionNode* varInfo = ChildNamed(sections, "VarFileInfo");
    if (varInfo == nullptr) {
        return std::nullopt;
    }
    const auto vars = Children(block, *varInfo);
    const VersionNode* translation = ChildNamed(vars, "Translation");
    if (translation == nullptr || translation->valueBytes < 4) {
        return std::nullopt;
    }
    const auto language = block.U16At(translation->valueOffset);
    const auto codePage = block.U16At(translation->valueOffset + 2);
    char digits[9];
    std::snprintf(digits, sizeof digits, "%04X%04X", static_cast<unsigned>(*language),
                  static_cast<unsigned>(*codePage));

    const VersionNode* stringInfo = ChildNamed(sections, "StringFileInfo");
    if (stringInfo == nullptr) {
        return std::nullopt;
    }
    const auto tables = Children(block, *stringInfo);
    const VersionNode* table = ChildNamed(tables, digits);
    if (table == nullptr) {
        return std::nullopt;
    }
    PeVersionStrings result;
    result.translation = digits;
    for (const VersionNode& entry : Children(block, *table)) {
        const ByteReader value = *block.SubAt(0, entry.end);
        result.strings.emplace_back(entry.key,
                                    entry.valueBytes > 0 ? Utf16Text(value, entry.valueOffset).first : std::string());
    }
    return result;
}

// The version resource's bytes: resource directory -> type RT_VERSION -> its first name -> its first
// language -> the data entry.
std::optional<ByteReader> FindVersionResource(const ByteReader& file)
{
    const auto peOffset = file.U32At(0x3C);
    if (!peOffset || !file.Fits(*peOffset, 24) || *file.U32At(*peOffset) != 0x00004550) {
        return std::nullopt;
    }
    const std::uint64_t coff = *peOffset + 4;
    const std::uint32_t sectionCount = *file.U16At(coff + 2);
    const std::uint32_t optionalSize = *file.U16At(coff + 16);
    const std::uint64_t optional = coff + 20;
    const auto magic = file.U16At(optional);
    if (!magic || (*magic != 0x10B && *magic != 0x20B)) {
        return std::nullopt;
    }
    const bool wide = *magic == 0x20B;
    const std::uint64_t countOffset = wide ? 108 : 92;
    const auto directoryCount = file.U32At(optional + countOffset);
    const std::uint64_t directoryOffset = countOffset + 4 + 8 * kResourceDirectoryIndex;
    if (!directoryCount || *directoryCount <= kResourceDirectoryIndex || directoryOffset + 8 > optionalSize) {
        return std::nullopt;
    }
    const auto resourceRva = file.U32At(optional + directoryOffset);
    if (!resourceRva || *resourceRva == 0) {
        return std::nullopt;
    }

    std::vector<Section> sections;
    const std::uint64_t table = optional + optionalSize;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t entry = table + 40ull * i;
        const auto virtualAddress = file.U32At(entry + 12);
        const auto rawSize = file.U32At(entry + 16);
        const auto rawOffset = file.U32At(entry + 20);
        if (!virtualAddress || !rawSize || !rawOffset) {
            return std::nullopt;
        }
        sections.push_back({*virtualAddress, *rawSize, *rawOffset});
    }

    const auto base = FileOffsetOf(sections, *resourceRva);
    if (!base || !file.Fits(*base, 0)) {
        return std::nullopt;
    }
    const ByteReader resources = *file.SubAt(*base, file.Size() - *base);

    // One directory level: the entry with the id, or the first entry when any will do.
    const auto entryOf = [&resources](std::uint64_t directory,
                                      std::optional<std::uint32_t> id) -> std::optional<std::uint32_t> {
        const auto named = resources.U16At(directory + 12);
        const auto ids = resources.U16At(directory + 14);
        if (!named || !ids) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < *named + *ids; ++i) {
            const auto name = resources.U32At(directory + 16 + 8ull * i);
            const auto target = resources.U32At(directory + 20 + 8ull * i);
            if (!name || !target) {
                return std::nullopt;
            }
            if (!id || ((*name & 0x80000000u) == 0 && *name == *id)) {
                return *target;
            }
        }
        return std::nullopt;
    };
    std::uint64_t directory = 0;
    std::optional<std::uint32_t> wanted = kResourceTypeVersion;
    std::optional<std::uint32_t> target;
    for (int level = 0; level < 3; ++level) {
        target = entryOf(directory, wanted);
        wanted.reset();
        const bool subdirectory = target && (*target & 0x80000000u) != 0;
        if (!target || subdirectory != (level < 2)) {
            return std::nullopt;
        }
        directory = *target & 0x7FFFFFFFu;
    }
    const auto dataRva = resources.U32At(directory);
    const auto dataSize = resources.U32At(directory + 4);
    if (!dataRva || !dataSize) {
        return std::nullopt;
    }
    const auto dataOffset = FileOffsetOf(sections, *dataRva);
    if (!dataOffset) {
        return std::nullopt;
    }
    return file.SubAt(*dataOffset, *dataSize);
}

} // namespace

// The first match wins. A missing name gives the same empty text as an empty value.
std::string PeVersionStrings::Find(const std::string& key) const
{
    for (const auto& [name, value] : strings) {
        if (SameAsciiName(name, key)) {
            return value;
        }
    }
    return {};
}

bool LooksLikeWindowsProgram(std::span<const std::uint8_t> file)
{
    // Older DOS programs pass this test too; FindVersionResource checks the PE signature.
    return file.size() >= 2 && file[0] == 'M' && file[1] == 'Z';
}

std::optional<PeVersionStrings> ReadPeVersionStrings(std::span<const std::uint8_t> file)
{
    if (!LooksLikeWindowsProgram(file)) {
        return std::nullopt;
    }
    const auto block = FindVersionResource(ByteReader(file));
    if (!block) {
        return std::nullopt;
    }
    return ReadVersionBlock(*block);
}

} // namespace platform
