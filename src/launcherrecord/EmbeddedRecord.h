#pragma once

#include "launcherrecord/ExecutableRecord.h"
#include "support/ByteSource.h"

#include <cstdint>
#include <optional>
#include <string>

// Reading the configuration record at the end of a packed executable.

struct EmbeddedRecord
{
    std::optional<AExecutableStructure> record; // filled only when everything below held
    std::optional<TailRecord> tail;             // the tail record after the enciphered record, once read
    std::uint64_t recordOffset = 0;             // file offset of the enciphered record
    std::string error;                          // why there is no record
};

// Reads the 1432 enciphered bytes and the tail record that end the file `adjustment` bytes before its end
// (see GetCertificateAdjustment), deciphers and decodes them. There is no record when the file is too
// small, the tail record does not carry its flag (nothing was appended), or the deciphered bytes cannot
// be a record (a wrong key or damaged bytes: the cipher itself never fails).
EmbeddedRecord ReadEmbeddedRecord(const ByteSource& file, std::int64_t adjustment);
