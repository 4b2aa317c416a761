/*
 * Counts back from the end of the packed content to the enciphered record and its tail, then
 * accepts them only after a series of checks. The first check that fails sets the error and
 * returns without a record, but the tail and offset found by then stay filled in. ReadTrustKeys
 * later relies on the record, tail and offset of a successful result.
 */
#include "launcherrecord/EmbeddedRecord.h"

#include <array>

EmbeddedRecord ReadEmbeddedRecord(const ByteSource& file, std::int64_t adjustment)
{
    EmbeddedRecord result;
    constexpr std::uint64_t kEndSize = kEncipheredRecordSize + kTailRecordSize;
    const std::uint64_t size = file.Size();
    if (adjustment < 0 || static_cast<std::uint64_t>(adjustment) > size) {
        result.error = "the certificate adjustment " + std::to_string(adjustment) + " lies outside the file";
        return result;
    }
    // For a 12003-byte file with adjustment 2003, the content ends at 10000, the record starts at
    // 8560 and the tail at 9992.
    const std::uint64_t end = size - static_cast<std::uint64_t>(adjustment);
    if (end < kEndSize) {
        result.error = "the file is too small to carry a configuration record (" + std::to_string(end) + " bytes)";
        return result;
    }
    result.recordOffset = end - kEndSize;
    std::array<std::uint8_t, kEndSize> bytes{};
    if (!file.ReadAt(result.recordOffset, bytes)) {
        result.error = "cannot read the configuration record";
        return result;
    }
    const std::span<const std::uint8_t> all(bytes);
    result.tail = DecodeTailRecord(all.subspan(kEncipheredRecordSize));
    // The packing tool always writes the flag; without it nothing was appended, and deciphering whatever
    // lies there would only give noise.
    if (result.tail->Flag != kTailRecordFlag) {
        result.error = "no configuration record is appended (no tail record)";
        return result;
    }
    // The check must come before decoding, because DecodeExecutableRecord clamps bad lengths and
    // would turn noise into a record.
    const auto plain = DecipherExecutableRecord(all.first(kEncipheredRecordSize));
    if (const auto problem = CheckExecutableRecord(plain)) {
        result.error = "the configuration record does not decipher (wrong key or damaged): " + *problem;
        return result;
    }
    result.record = DecodeExecutableRecord(plain);
    return result;
}
