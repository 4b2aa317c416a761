#pragma once

#include "support/ByteSource.h"

#include <cstdint>
#include <optional>

// A signed Windows copy ends with its Authenticode certificate table, which the signing tool puts after
// the tail record (with up to 95 alignment bytes between). The certificate adjustment is the count of
// bytes after the tail record up to the end of the file: 0 for an unsigned file and for anything that is
// not a PE file (an ELF launcher has no certificate table).

struct SecurityDirectory
{
    std::uint32_t offset = 0; // file offset of the certificate table
    std::uint32_t size = 0;
};

// Whether the bytes start with a DOS header whose e_lfanew leads to a "PE\0\0" signature.
bool HasPeHeader(const ByteSource& file);

// The security entry (index 4) of a PE file's data directory, found through e_lfanew and the optional
// header of either width; nothing when the bytes are no PE file or the header has no such entry.
std::optional<SecurityDirectory> FindSecurityDirectory(const ByteSource& file);

// Finds the tail record before the certificate table and returns the adjustment, logging the certificate
// entry and every try of the scan. Never reads outside the file.
std::int64_t GetCertificateAdjustment(const ByteSource& file);
