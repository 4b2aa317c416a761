/*
 * Turns the 32-byte header of a login-server message into text and back: AES-128 on the bytes,
 * DecodeBytes or EncodeBytes for the text form. SetKey loads one key text into two OpenSSL
 * contexts, one for each direction. The free functions share a single static coder, so
 * DecodeMessageHeader reads with whatever key SetKeyFromServerKey or another caller set last.
 */
#include "accounts/MessageCoder.h"

#include "deployment/DeploymentSettings.h"
#include "platform/AnsiCodePage.h"
#include "support/EDcode.h"
#include "support/KeyTextCipher.h"
#include "support/TextUtf.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr std::size_t kBlockSize = 16;

// ECB without padding over whole blocks is exactly "each block on its own".
void Crypt(evp_cipher_ctx_st* context, std::uint8_t* data, std::size_t size)
{
    // OpenSSL may work in place. An incomplete block is held back, so a size that is not a
    // multiple of 16 comes out short and ends in the exception.
    int written = 0;
    if (EVP_CipherUpdate(context, data, &written, data, static_cast<int>(size)) != 1 ||
        static_cast<std::size_t>(written) != size) {
        throw std::runtime_error("AES-128 block operation failed");
    }
}

} // namespace

void TMessageCoder::TContextDeleter::operator()(evp_cipher_ctx_st* context) const
{
    EVP_CIPHER_CTX_free(context);
}

TMessageCoder::TMessageCoder(std::string_view keyText) : encrypt_(EVP_CIPHER_CTX_new()), decrypt_(EVP_CIPHER_CTX_new())
{
    if (!encrypt_ || !decrypt_) {
        throw std::bad_alloc();
    }
    SetKey(keyText);
}

TMessageCoder::~TMessageCoder() = default;

void TMessageCoder::SetKey(std::string_view keyText)
{
    // keyed_ is needed besides the comparison: a new coder has an empty keyText_, so an empty key
    // text would otherwise return here before any schedule exists.
    if (keyed_ && keyText == keyText_) {
        return;
    }
    std::array<std::uint8_t, kBlockSize> key{};
    std::copy_n(keyText.begin(), std::min(keyText.size(), key.size()), key.begin());
    for (auto [context, encipher] : {std::pair{encrypt_.get(), 1}, std::pair{decrypt_.get(), 0}}) {
        // Padding is on by default; decryption would then hold back the last block, and Crypt
        // would see 16 bytes written instead of 32.
        if (EVP_CipherInit_ex(context, EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encipher) != 1 ||
            EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
            throw std::runtime_error("AES-128 key schedule failed");
        }
    }
    // Recorded only after both contexts took the key, so that a failed call is not mistaken for an
    // unchanged key the next time.
    keyText_.assign(keyText);
    keyed_ = true;
}

std::vector<std::uint8_t> TMessageCoder::DecodeHeader(std::string_view text) const
{
    std::vector<std::uint8_t> header(kHeaderSize, 0);
    const std::vector<std::uint8_t> decoded = DecodeBytes(text);
    std::copy_n(decoded.begin(), std::min(decoded.size(), header.size()), header.begin());
    // With only 20 decoded bytes the first half is still right, while the second is deciphered
    // from 4 bytes and 12 zeros: noise, not an error.
    Crypt(decrypt_.get(), header.data(), header.size());
    return header;
}

std::string TMessageCoder::EncodeHeader(std::span<const std::uint8_t, kHeaderSize> header) const
{
    std::array<std::uint8_t, kHeaderSize> block{};
    std::copy(header.begin(), header.end(), block.begin());
    Crypt(encrypt_.get(), block.data(), block.size());
    return EncodeBytes(std::span<const std::uint8_t>(block));
}

TMessageCoder& ProcessMessageCoder()
{
    static TMessageCoder coder(deployment::kCoderDefaultKey);
    return coder;
}

std::vector<std::uint8_t> DecodeMessageHeader(std::string_view text)
{
    return ProcessMessageCoder().DecodeHeader(text.substr(0, TMessageCoder::kHeaderTextLength));
}

void SetKeyFromServerKey(std::string_view transportKey)
{
    const std::u16string key = DecipherTextLongKey(transportKey);
    if (!key.empty()) {
        ProcessMessageCoder().SetKey(platform::Utf8ToAnsi(Utf16ToUtf8(key)));
    }
}
