#pragma once

#include "trust/Ed25519Key.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The configuration record that the packing tool appends to a launcher executable, and its codec.
//
// End of a packed executable: [skin package] [1432-byte enciphered record] [8-byte tail record]
// (an Authenticode certificate table may follow a signed Windows copy). The plain record is 1416 bytes;
// two layers of the key-text cipher (inner key text inside, outer key text outside) make 1432.
// Texts are short texts on disk (a length byte, then a fixed capacity of ANSI code page bytes) and UTF-8
// here; integers are signed 32-bit little-endian.
struct AExecutableStructure
{
    std::string sTitle;
    std::string ServerListURL;
    std::string ServerListURL2;
    std::string ServerListURL3;
    std::int32_t nSkinSize = 0;
    std::int32_t nSkinOffset = 0;
    std::string sAppName;
    std::string sHomePage;
    std::string sConfigAddress;
    std::string sGameAddress;
    std::string sSignKey;
    std::int32_t nGMNum = 0;
    std::int32_t nGMChannel = 0;

    bool operator==(const AExecutableStructure&) const = default;
};

inline constexpr std::size_t kPlainRecordSize = 1416;
inline constexpr std::size_t kEncipheredRecordSize = 1432;
inline constexpr std::size_t kTailRecordSize = 8;
inline constexpr std::uint32_t kTailRecordFlag = 99'999'999;

// One field of the plain record: where it lies and how big it is. A text field has a capacity; an integer
// field has none.
struct ExecutableRecordField
{
    std::string_view name;
    std::size_t offset;
    std::size_t capacity; // 0 for an integer
    std::string AExecutableStructure::*text;
    std::int32_t AExecutableStructure::*number;
};

// Every field the launcher uses, in record order (the reserved text at 0 and the alignment bytes are not
// among them: they are written as zeros and never read).
std::span<const ExecutableRecordField> ExecutableRecordFields();

// The plain record from its 1416 bytes; nothing when fewer are given. A length byte larger than its
// field's capacity is taken as the capacity.
std::optional<AExecutableStructure> DecodeExecutableRecord(std::span<const std::uint8_t> plain);

// Why the plain bytes cannot be a record the packing tool wrote (a length byte beyond its capacity, a
// control character in a text), or nothing when they can. Deciphering with a wrong key or reading bytes
// that are no record gives such a result, since the cipher itself never fails.
std::optional<std::string> CheckExecutableRecord(std::span<const std::uint8_t> plain);

// The 1416 plain bytes of a record. Throws std::length_error naming the field when a text does not fit
// its capacity in the ANSI code page.
std::vector<std::uint8_t> EncodeExecutableRecord(const AExecutableStructure& record);

// 1416 plain bytes -> 1432 enciphered bytes (inner key text, then outer) and back (outer, then inner).
std::vector<std::uint8_t> EncipherExecutableRecord(std::span<const std::uint8_t> plain);
std::vector<std::uint8_t> DecipherExecutableRecord(std::span<const std::uint8_t> enciphered);

struct TailRecord
{
    std::uint32_t FileSize = 0; // size of the executable before anything was appended
    std::uint32_t Flag = kTailRecordFlag;
};

std::array<std::uint8_t, kTailRecordSize> EncodeTailRecord(const TailRecord& tail);
std::optional<TailRecord> DecodeTailRecord(std::span<const std::uint8_t> bytes);

// A packed copy: the original bytes, the skin package, the trust key block when keys are given (see
// TrustKeyBlock.h), the enciphered record and the tail record. The record's nSkinOffset and nSkinSize are
// set here (0 and 0 without a skin). Throws std::length_error when a text does not fit or the copy would be
// too large for the record's 32-bit offsets, std::invalid_argument for more than two keys or one given twice.
std::vector<std::uint8_t> PackExecutable(std::span<const std::uint8_t> original, std::span<const std::uint8_t> skin,
                                         AExecutableStructure record, std::span<const Ed25519PublicKey> trustKeys = {});
