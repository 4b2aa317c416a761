#include "launcherrecord/ExecutableRecord.h"

#include "bytes/ByteReader.h"
#include "deployment/DeploymentSettings.h"
#include "launcherrecord/TrustKeyBlock.h"
#include "platform/AnsiCodePage.h"
#include "support/KeyTextCipher.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

using Record = AExecutableStructure;

// Exactly one of the two member pointers is set in each row, and the loops below tell text from
// integer by it. A text takes its capacity plus one length byte: sTitle at 101 fills 101 bytes, so
// ServerListURL starts at 202. Gaps are alignment: ServerListURL3 ends at 970 and nSkinSize starts
// at 972. The last integer ends at 1416, which is kPlainRecordSize; a change here changes the
// format of copies already packed.
constexpr ExecutableRecordField kFields[] = {
    {"sTitle", 101, 100, &Record::sTitle, nullptr},
    {"ServerListURL", 202, 255, &Record::ServerListURL, nullptr},
    {"ServerListURL2", 458, 255, &Record::ServerListURL2, nullptr},
    {"ServerListURL3", 714, 255, &Record::ServerListURL3, nullptr},
    {"nSkinSize", 972, 0, nullptr, &Record::nSkinSize},
    {"nSkinOffset", 976, 0, nullptr, &Record::nSkinOffset},
    {"sAppName", 980, 20, &Record::sAppName, nullptr},
    {"sHomePage", 1001, 100, &Record::sHomePage, nullptr},
    {"sConfigAddress", 1102, 100, &Record::sConfigAddress, nullptr},
    {"sGameAddress", 1203, 100, &Record::sGameAddress, nullptr},
    {"sSignKey", 1304, 100, &Record::sSignKey, nullptr},
    {"nGMNum", 1408, 0, nullptr, &Record::nGMNum},
    {"nGMChannel", 1412, 0, nullptr, &Record::nGMChannel},
};

// The bytes of a short text, its length byte clamped to the capacity.
std::string_view ShortTextBytes(std::span<const std::uint8_t> plain, const ExecutableRecordField& field)
{
    // Without the clamp, a length byte of 200 in sTitle would run on into ServerListURL; 100 bytes
    // are taken instead. The returned view points into the given bytes and must not outlive them.
    const std::size_t length = std::min<std::size_t>(plain[field.offset], field.capacity);
    return {reinterpret_cast<const char*>(plain.data() + field.offset + 1), length};
}

} // namespace

std::span<const ExecutableRecordField> ExecutableRecordFields()
{
    return kFields;
}

std::optional<AExecutableStructure> DecodeExecutableRecord(std::span<const std::uint8_t> plain)
{
    if (plain.size() < kPlainRecordSize) {
        return std::nullopt;
    }
    // Extra bytes after the record are ignored here, whereas EncipherExecutableRecord insists on
    // the exact size.
    plain = plain.first(kPlainRecordSize);
    AExecutableStructure record;
    for (const auto& field : kFields) {
        if (field.text != nullptr) {
            record.*field.text = platform::AnsiToUtf8(ShortTextBytes(plain, field));
        } else {
            ByteReader reader(plain);
            reader.Seek(field.offset);
            record.*field.number = *reader.I32();
        }
    }
    return record;
}

std::optional<std::string> CheckExecutableRecord(std::span<const std::uint8_t> plain)
{
    if (plain.size() < kPlainRecordSize) {
        return "the record is " + std::to_string(plain.size()) + " bytes, not " + std::to_string(kPlainRecordSize);
    }
    for (const auto& field : kFields) {
        if (field.text == nullptr) {
            continue;
        }
        // The raw length byte has to be tested here, since ShortTextBytes hides an excess by
        // clamping. A capacity of 255 can never be exceeded by one byte, so the three list
        // addresses can fail only on their characters.
        if (plain[field.offset] > field.capacity) {
            return std::string(field.name) + " has length " + std::to_string(plain[field.offset]) + " of at most " +
                   std::to_string(field.capacity);
        }
        for (const char c : ShortTextBytes(plain, field)) {
            // Where char is signed, code page bytes from 0x80 up would be negative and count as
            // control characters without this cast.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) {
                return std::string(field.name) + " holds a control character";
            }
        }
    }
    return std::nullopt;
}

std::vector<std::uint8_t> EncodeExecutableRecord(const AExecutableStructure& record)
{
    // Starting from zeros gives the gaps and the unused rest of each text a fixed value, so equal
    // records encode to equal bytes.
    std::vector<std::uint8_t> plain(kPlainRecordSize, 0);
    for (const auto& field : kFields) {
        if (field.text != nullptr) {
            // The capacity limits the bytes on disk, so the length is measured after the
            // conversion and not on the UTF-8 text.
            const std::string ansi = platform::Utf8ToAnsi(record.*field.text);
            if (ansi.size() > field.capacity) {
                throw std::length_error(std::string(field.name) + " is " + std::to_string(ansi.size()) +
                                        " bytes in the ANSI code page; it holds at most " +
                                        std::to_string(field.capacity));
            }
            plain[field.offset] = static_cast<std::uint8_t>(ansi.size());
            std::copy(ansi.begin(), ansi.end(), plain.begin() + static_cast<std::ptrdiff_t>(field.offset) + 1);
        } else {
            // Negative numbers go out as two's complement, low byte first: -2 becomes FE FF FF FF.
            const auto value = static_cast<std::uint32_t>(record.*field.number);
            for (std::size_t i = 0; i < 4; ++i) {
                plain[field.offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
        }
    }
    return plain;
}

std::vector<std::uint8_t> EncipherExecutableRecord(std::span<const std::uint8_t> plain)
{
    if (plain.size() != kPlainRecordSize) {
        throw std::invalid_argument("a plain configuration record is 1416 bytes");
    }
    // The two layers together add 16 bytes. Their order is part of the format:
    // DecipherExecutableRecord has to remove the outer layer first.
    return EncipherBytes(EncipherBytes(plain, deployment::kInnerKeyText), deployment::kOuterKeyText);
}

std::vector<std::uint8_t> DecipherExecutableRecord(std::span<const std::uint8_t> enciphered)
{
    return DecipherBytes(DecipherBytes(enciphered, deployment::kOuterKeyText), deployment::kInnerKeyText);
}

std::array<std::uint8_t, kTailRecordSize> EncodeTailRecord(const TailRecord& tail)
{
    std::array<std::uint8_t, kTailRecordSize> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(tail.FileSize >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(tail.Flag >> (8 * i));
    }
    return bytes;
}

// Fails only when fewer than 8 bytes are given. The flag is left to the callers, because the scan
// in GetCertificateAdjustment decodes many positions that hold no tail record.
std::optional<TailRecord> DecodeTailRecord(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    const auto fileSize = reader.U32();
    const auto flag = reader.U32();
    if (!fileSize || !flag) {
        return std::nullopt;
    }
    return TailRecord{*fileSize, *flag};
}

std::vector<std::uint8_t> PackExecutable(std::span<const std::uint8_t> original, std::span<const std::uint8_t> skin,
                                         AExecutableStructure record, std::span<const Ed25519PublicKey> trustKeys)
{
    constexpr auto kLargest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // Subtracting from the limit avoids an overflowing sum, and the first test keeps the
    // subtraction itself from wrapping.
    if (original.size() > kLargest || skin.size() > kLargest - original.size()) {
        throw std::length_error("the launcher and its skin package must stay below 2 GiB together");
    }
    // The record is a copy, so the caller's own values stay as they were. With a 5000-byte
    // launcher, a 300-byte skin and one key, the skin lies at 5000, the key block at 5300, the
    // enciphered record at 5348 and the tail at 6780, for 6788 bytes in all.
    record.nSkinOffset = skin.empty() ? 0 : static_cast<std::int32_t>(original.size());
    record.nSkinSize = static_cast<std::int32_t>(skin.size());
    const auto enciphered = EncipherExecutableRecord(EncodeExecutableRecord(record));
    // ReadTrustKeys uses this size as the lower limit when it looks for the key block.
    const auto tail = EncodeTailRecord({static_cast<std::uint32_t>(original.size()), kTailRecordFlag});
    // EncodeTrustKeyBlock throws on an empty list, so a copy without keys must bypass it.
    const auto keyBlock = trustKeys.empty() ? std::vector<std::uint8_t>() : EncodeTrustKeyBlock(trustKeys);

    std::vector<std::uint8_t> packed;
    packed.reserve(original.size() + skin.size() + keyBlock.size() + enciphered.size() + tail.size());
    packed.insert(packed.end(), original.begin(), original.end());
    packed.insert(packed.end(), skin.begin(), skin.end());
    packed.insert(packed.end(), keyBlock.begin(), keyBlock.end());
    packed.insert(packed.end(), enciphered.begin(), enciphered.end());
    packed.insert(packed.end(), tail.begin(), tail.end());
    return packed;
}
