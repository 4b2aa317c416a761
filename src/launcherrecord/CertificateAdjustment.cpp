#include "launcherrecord/CertificateAdjustment.h"

#include "bytes/ByteReader.h"
#include "launcherrecord/ExecutableRecord.h"
#include "platform/DebugLog.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kSecurityEntry = 4;
constexpr int kScanTries = 100;

std::optional<std::uint32_t> ReadU32At(const ByteSource& file, std::uint64_t offset)
{
    std::array<std::uint8_t, 4> bytes{};
    if (!file.ReadAt(offset, bytes)) {
        return std::nullopt;
    }
    return ByteReader(bytes).U32();
}

template <typename... Args>
void LogFormat(const char* format, Args... args)
{
    // snprintf cuts a longer message to 159 characters and still ends it with a zero.
    char line[160];
    std::snprintf(line, sizeof(line), format, args...);
    DebugLog(line);
}

// The PE signature's offset and the file header after it: signature (4), file header (20); the optional
// header follows with its size in the file header.
std::optional<std::uint32_t> FindPeHeader(const ByteSource& file, std::array<std::uint8_t, 24>& headers)
{
    std::array<std::uint8_t, 2> mz{};
    if (!file.ReadAt(0, mz) || mz[0] != 'M' || mz[1] != 'Z') {
        return std::nullopt;
    }
    const auto peOffset = ReadU32At(file, 0x3C);
    if (!peOffset || !file.ReadAt(*peOffset, headers) || *ByteReader(headers).U32() != 0x00004550) { // "PE\0\0"
        return std::nullopt;
    }
    return peOffset;
}

} // namespace

bool HasPeHeader(const ByteSource& file)
{
    std::array<std::uint8_t, 24> headers{};
    return FindPeHeader(file, headers).has_value();
}

std::optional<SecurityDirectory> FindSecurityDirectory(const ByteSource& file)
{
    std::array<std::uint8_t, 24> headers{};
    const auto peOffset = FindPeHeader(file, headers);
    if (!peOffset) {
        return std::nullopt;
    }
    ByteReader reader(headers);
    // SizeOfOptionalHeader lies 16 bytes into the file header, after the 4 signature bytes.
    reader.Seek(4 + 16);
    const std::uint16_t optionalSize = *reader.U16();
    const std::uint64_t optionalOffset = std::uint64_t{*peOffset} + 24;

    std::vector<std::uint8_t> optional(optionalSize);
    if (!file.ReadAt(optionalOffset, optional)) {
        return std::nullopt;
    }
    ByteReader optionalReader(optional);
    const auto magic = optionalReader.U16();
    // The entry count sits 16 bytes later in PE32+, because ImageBase and four stack and heap
    // sizes grow to 8 bytes each while BaseOfData is dropped: 92 + 20 - 4 = 108.
    std::size_t countOffset = 0;
    if (magic == kPe32Magic) {
        countOffset = 92;
    } else if (magic == kPe32PlusMagic) {
        countOffset = 108;
    } else {
        return std::nullopt;
    }
    if (!optionalReader.Seek(countOffset)) {
        return std::nullopt;
    }
    const auto entryCount = optionalReader.U32();
    // Entries are 8 bytes, so index 4 starts 32 bytes after the count, at 92 + 4 + 32 = 128 in
    // PE32. A count of 4 or less means that the entry does not exist.
    if (!entryCount || *entryCount <= kSecurityEntry || !optionalReader.Skip(8 * kSecurityEntry)) {
        return std::nullopt;
    }
    const auto tableOffset = optionalReader.U32();
    const auto tableSize = optionalReader.U32();
    if (!tableOffset || !tableSize) {
        return std::nullopt;
    }
    return SecurityDirectory{*tableOffset, *tableSize};
}

std::int64_t GetCertificateAdjustment(const ByteSource& file)
{
    const SecurityDirectory directory = FindSecurityDirectory(file).value_or(SecurityDirectory{});
    LogFormat("证书偏移 %.8x", directory.offset);
    LogFormat("证书大小 %.8x", directory.size);
    // As signed values, anything from 0x80000000 up turns negative, so the test below drops it
    // together with the zeros of an unsigned file.
    const auto certificateOffset = static_cast<std::int32_t>(directory.offset);
    const auto certificateSize = static_cast<std::int32_t>(directory.size);
    if (certificateOffset <= 0 || certificateSize <= 0) {
        return 0;
    }

    const auto fileSize = static_cast<std::int64_t>(file.Size());
    LogFormat("原始程序大小 %.8x", static_cast<std::uint32_t>(fileSize - certificateSize));
    for (int i = 0; i < kScanTries; ++i) {
        // Try 4 is the record that ends right at the table, and try 99 leaves 95 alignment bytes
        // between. With a 10000-byte file, a 2000-byte table at 8000 and 3 alignment bytes, try 7
        // reads at 7989, the record ends at 7997 and the adjustment is 10000 - 7997 = 2003.
        const std::int64_t position = fileSize - certificateSize - 4 - i;
        std::array<std::uint8_t, kTailRecordSize> bytes{};
        if (position < 0 || !file.ReadAt(static_cast<std::uint64_t>(position), bytes)) {
            continue;
        }
        const std::int64_t after = position + static_cast<std::int64_t>(kTailRecordSize);
        const TailRecord tail = *DecodeTailRecord(bytes);
        LogFormat("I %d  %.8" PRIx64 "  FileSize:%.8x  Flag:%.8x", i, static_cast<std::uint64_t>(after), tail.FileSize,
                  tail.Flag);
        if (tail.Flag == kTailRecordFlag) {
            return std::int64_t{certificateOffset} + certificateSize - after;
        }
    }
    return 0;
}
