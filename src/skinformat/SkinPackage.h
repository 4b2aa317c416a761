#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// A skin package: the binary component stream of a form, compressed as one zlib stream and enciphered
// with the key-text cipher under the skin key text of the deployment settings.

class SkinPackageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A skin's stream is small (pictures included, a few MiB); the cap stops a deflate bomb from
// exhausting memory.
inline constexpr size_t kMaxSkinStreamSize = size_t{256} << 20;

// Deciphers and inflates a package into the component stream. Throws SkinPackageError when the bytes
// do not decipher to one complete zlib stream (wrong key, damaged or truncated data) or when the
// inflated stream would exceed `maxSize`.
std::vector<std::uint8_t> UnpackSkinPackage(std::span<const std::uint8_t> package, size_t maxSize = kMaxSkinStreamSize);

// The reverse: deflates (best compression) and enciphers. The cipher's initialisation block is
// random, so two packages of the same stream differ in their bytes but unpack to the same stream.
std::vector<std::uint8_t> PackSkinPackage(std::span<const std::uint8_t> stream);

// The zlib layer alone (tools and tests use it to compare packages without the cipher).
std::vector<std::uint8_t> InflateZlib(std::span<const std::uint8_t> compressed, size_t maxSize);
std::vector<std::uint8_t> DeflateZlib(std::span<const std::uint8_t> plain);
