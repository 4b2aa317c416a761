#pragma once

#include <cstdint>
#include <memory>
#include <span>

// One Blowfish key schedule (64-bit blocks, 16 rounds, each block read as two big-endian halves),
// enciphering and deciphering single 8-byte blocks in place. The chaining modes are built on top.
class BlowfishBlock
{
public:
    static constexpr size_t kBlockSize = 8;
    static constexpr size_t kMaxKeySize = 56;

    // key: 1 to 56 bytes; anything else is a programming error (std::invalid_argument).
    explicit BlowfishBlock(std::span<const std::uint8_t> key);
    ~BlowfishBlock();
    BlowfishBlock(const BlowfishBlock&) = delete;
    BlowfishBlock& operator=(const BlowfishBlock&) = delete;

    void Encrypt(std::span<std::uint8_t, kBlockSize> block) const;
    void Decrypt(std::span<std::uint8_t, kBlockSize> block) const;

private:
    struct Schedule;
    std::unique_ptr<Schedule> schedule_;
};
