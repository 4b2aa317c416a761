/*
 * Builds a tiny Windows program in memory: DOS and PE headers, one section header and a .rsrc
 * section that may hold a version resource. The version tree grows from the inside out, each child
 * finished as bytes before its parent copies it, since a parent's length covers its children. The
 * headers use file offsets and RVAs, while the resource directories count from the start of the
 * section.
 */
#include "SmallWindowsProgram.h"

#include <cstdio>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kResourceRva = 0x1000;

// Overwrites two bytes that must already exist, low byte first; bits above 16 are dropped.
void Put16(Bytes& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& out, std::size_t at, std::uint32_t value)
{
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}

void Append16(Bytes& out, std::uint32_t value)
{
    out.resize(out.size() + 2);
    Put16(out, out.size() - 2, value);
}

void Append32(Bytes& out, std::uint32_t value)
{
    out.resize(out.size() + 4);
    Put32(out, out.size() - 4, value);
}

void AppendText(Bytes& out, const std::u16string& text)
{
    for (const char16_t unit : text) {
        Append16(out, unit);
    }
    Append16(out, 0);
}

void Align(Bytes& out, std::size_t alignment)
{
    out.resize((out.size() + alignment - 1) / alignment * alignment);
}

// One node of the version tree: length, value length, type, key, value, children, each 4-byte aligned.
Bytes Node(const std::u16string& key, std::uint16_t type, const Bytes& value, std::uint16_t valueLength,
           const std::vector<Bytes>& children)
{
    Bytes node(6);
    Put16(node, 2, valueLength);
    Put16(node, 4, type);
    AppendText(node, key);
    Align(node, 4);
    node.insert(node.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Padding goes before a child, so each one starts at a multiple of 4 and its own inner
        // alignment still holds within the parent.
        Align(node, 4);
        node.insert(node.end(), child.begin(), child.end());
    }
    // The length is known only now; it leaves out any padding a parent adds afterwards and must
    // fit in 16 bits.
    Put16(node, 0, static_cast<std::uint32_t>(node.size()));
    return node;
}

Bytes VersionBlock(const SmallProgramVersion& version)
{
    Bytes fixed;
    for (const std::uint32_t field :
         {0xFEEF04BDu, 0x10000u, 0x10002u, 0x30004u, 0x10002u, 0x30004u, 0x3Fu, 0u, 0x40004u, 1u, 0u, 0u, 0u}) {
        Append32(fixed, field);
    }
    std::vector<Bytes> strings;
    for (const auto& [key, text] : version.strings) {
        Bytes value;
        AppendText(value, text);
        strings.push_back(Node(key, 1, value, static_cast<std::uint16_t>(text.size() + 1), {}));
    }
    std::u16string tableName;
    if (!version.translations.empty()) {
        // Eight hex digits and the ending zero: 0x0804 and 0x04B0 give "080404B0". Without a
        // translation the table's key stays empty.
        char digits[9];
        std::snprintf(digits, sizeof digits, "%04X%04X", version.translations.front().first,
                      version.translations.front().second);
        tableName.assign(digits, digits + 8);
    }
    Bytes translations;
    for (const auto& [language, codePage] : version.translations) {
        Append16(translations, language);
        Append16(translations, codePage);
    }
    const Bytes stringInfo = Node(u"StringFileInfo", 1, {}, 0, {Node(tableName, 1, {}, 0, strings)});
    const Bytes varInfo =
        Node(u"VarFileInfo", 1, {}, 0,
             {Node(u"Translation", 0, translations, static_cast<std::uint16_t>(translations.size()), {})});
    return Node(u"VS_VERSION_INFO", 0, fixed, static_cast<std::uint16_t>(fixed.size()), {stringInfo, varInfo});
}

// The resource section: type 16 (version) -> id 1 -> language 0x0409 -> the data entry -> the block.
Bytes ResourceSection(const Bytes& block)
{
    Bytes section;
    // A directory is a 16-byte header and one 8-byte entry, hence 24 bytes a level; offset 14
    // holds the count of entries with a numeric id.
    const auto directory = [&section](std::uint32_t id, std::uint32_t target) {
        const std::size_t at = section.size();
        section.resize(at + 24);
        Put16(section, at + 14, 1);
        Put32(section, at + 16, id);
        Put32(section, at + 20, target);
    };
    // The high bit marks a target as another directory; the third level leaves it clear, because
    // the data entry starts at 72.
    directory(16, 0x80000000u | 24);
    directory(1, 0x80000000u | 48);
    directory(0x0409, 72);
    const std::uint32_t dataOffset = 72 + 16;
    // The data entry takes an RVA, not a section offset: 0x1000 + 88 = 0x1058.
    Append32(section, kResourceRva + dataOffset);
    Append32(section, static_cast<std::uint32_t>(block.size()));
    Append32(section, 0);
    Append32(section, 0);
    section.insert(section.end(), block.begin(), block.end());
    return section;
}

} // namespace

std::vector<std::uint8_t> WriteSmallWindowsProgram(bool wide, const SmallProgramVersion* version)
{
    // Without a version, 16 zero bytes keep the section from being empty, and the resource
    // directory entry in the headers stays zero.
    const Bytes resources = version != nullptr ? ResourceSection(VersionBlock(*version)) : Bytes(16);
    const std::uint32_t optionalSize = wide ? 240 : 224;
    const std::size_t peOffset = 0x40;
    const std::size_t optional = peOffset + 24;
    const std::size_t sectionTable = optional + optionalSize;

    // One 0x200 unit holds all the headers: in the wide layout the section header ends at 0x40 +
    // 24 + 240 + 40 = 368.
    Bytes file(kFileAlignment);
    file[0] = 'M';
    file[1] = 'Z';
    Put32(file, 0x3C, static_cast<std::uint32_t>(peOffset));
    Put32(file, peOffset, 0x00004550);
    Put16(file, peOffset + 4, wide ? 0x8664 : 0x14C);
    Put16(file, peOffset + 6, 1); // one section
    Put16(file, peOffset + 20, optionalSize);
    Put16(file, peOffset + 22, wide ? 0x22 : 0x102);
    Put16(file, optional, wide ? 0x20B : 0x10B);
    Put32(file, optional + 32, kSectionAlignment);
    Put32(file, optional + 36, kFileAlignment);
    Put32(file, optional + 56, kResourceRva + kSectionAlignment); // size of image
    Put32(file, optional + 60, kFileAlignment);                   // size of headers
    Put16(file, optional + 68, 2);                                // a windows program
    const std::size_t directories = optional + (wide ? 112 : 96);
    // The directory count sits right before the table in both widths; an entry takes 8 bytes, and
    // index 2 is the resource table.
    Put32(file, directories - 4, 16);
    if (version != nullptr) {
        Put32(file, directories + 8 * 2, kResourceRva);
        Put32(file, directories + 8 * 2 + 4, static_cast<std::uint32_t>(resources.size()));
    }
    const char name[8] = {'.', 'r', 's', 'r', 'c'};
    std::copy(name, name + 8, file.begin() + static_cast<std::ptrdiff_t>(sectionTable));
    Put32(file, sectionTable + 8, static_cast<std::uint32_t>(resources.size()));
    Put32(file, sectionTable + 12, kResourceRva);
    // The size on disk is rounded up, 600 to 1024 for example, while the virtual size above stays
    // exact; the last Align pads the file to match.
    Put32(file, sectionTable + 16,
          static_cast<std::uint32_t>((resources.size() + kFileAlignment - 1) / kFileAlignment * kFileAlignment));
    Put32(file, sectionTable + 20, kFileAlignment);
    Put32(file, sectionTable + 36, 0x40000040); // initialised data, readable

    file.insert(file.end(), resources.begin(), resources.end());
    Align(file, kFileAlignment);
    return file;
}
