// OpenSSL 3 marks the low-level Blowfish calls deprecated in favour of EVP, but EVP's Blowfish lives in
// the legacy provider, which is often not installed. The low-level calls work everywhere, so this one
// file keeps using them.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "support/BlowfishBlock.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <stdexcept>

struct BlowfishBlock::Schedule
{
    BF_KEY key;
};

BlowfishBlock::BlowfishBlock(std::span<const std::uint8_t> key) : schedule_(std::make_unique<Schedule>())
{
    if (key.empty() || key.size() > kMaxKeySize) {
        throw std::invalid_argument("Blowfish key must be 1 to 56 bytes");
    }
    BF_set_key(&schedule_->key, static_cast<int>(key.size()), key.data());
}

BlowfishBlock::~BlowfishBlock()
{
    OPENSSL_cleanse(&schedule_->key, sizeof(schedule_->key));
}

void BlowfishBlock::Encrypt(std::span<std::uint8_t, kBlockSize> block) const
{
    BF_ecb_encrypt(block.data(), block.data(), &schedule_->key, BF_ENCRYPT);
}

void BlowfishBlock::Decrypt(std::span<std::uint8_t, kBlockSize> block) const
{
    BF_ecb_encrypt(block.data(), block.data(), &schedule_->key, BF_DECRYPT);
}
