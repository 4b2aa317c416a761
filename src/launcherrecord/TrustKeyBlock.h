#pragma once

#include "launcherrecord/EmbeddedRecord.h"
#include "support/ByteSource.h"
#include "trust/Ed25519Key.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The operator's public keys in a packed copy. They lie in a block right before the enciphered record:
//
//   [launcher] [skin package] [key block] [1432-byte enciphered record] [8-byte tail record] [certificates]
//
// A reader that knows nothing of keys reads the record and the tail from the end and the skin package at
// the record's offset, so it never meets the block; a copy packed without keys has no block and is byte
// for byte what it always was. The block is found from its end, little-endian:
//
//   u8 version (1), u8 key count n (1 or 2), u16 reserved (0),
//   n × 32 bytes: raw Ed25519 public keys,
//   u32 size of the whole block (16 + 32 n), 8 bytes "VrnTrust".

inline constexpr std::size_t kMaxTrustKeys = 2;

enum class TrustKeysState
{
    None,    // no key block: the copy checks no signatures, as copies always did
    Found,   // keys to check the operator's documents with
    Damaged, // a key block that cannot be read: nothing can be trusted
};

struct TrustKeys
{
    TrustKeysState state = TrustKeysState::None;
    std::vector<Ed25519PublicKey> keys;
    // Why the block is damaged.
    std::string error;
    // File offset of the block, when there is one.
    std::uint64_t blockOffset = 0;
};

// The block for 1 or 2 keys. Throws std::invalid_argument for another count or a key given twice.
std::vector<std::uint8_t> EncodeTrustKeyBlock(std::span<const Ed25519PublicKey> keys);

// The block that ends where `before` ends: `before` is what precedes the enciphered record, at least the
// bytes the launcher part holds (`launcherSize` of them, which a block never overlaps).
TrustKeys DecodeTrustKeyBlock(std::span<const std::uint8_t> before, std::uint64_t launcherSize);

// The keys of a packed copy whose record has been read (ReadEmbeddedRecord). A copy without a record
// carries no keys either.
TrustKeys ReadTrustKeys(const ByteSource& file, const EmbeddedRecord& embedded);
