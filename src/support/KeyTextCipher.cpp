#include "support/KeyTextCipher.h"

#include "deployment/DeploymentSettings.h"
#include "support/Base64.h"
#include "support/BlowfishBlock.h"
#include "support/TextUtf.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <istream>
#include <ostream>
#include <stdexcept>

namespace {

constexpr size_t kBlock = BlowfishBlock::kBlockSize;
constexpr size_t kStreamChunk = 1024;

using Block = std::array<std::uint8_t, kBlock>;

Bytes Utf16LeBytes(std::u16string_view text)
{
    Bytes bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

std::u16string FromUtf16LeBytes(std::span<const std::uint8_t> bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // An odd final byte cannot make a code unit and is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return text;
}

// The key text's UTF-16LE bytes when Blowfish can take them whole, otherwise their SHA-1 digest.
Bytes BlowfishKeyOf(std::string_view keyText)
{
    if (keyText.empty()) {
        throw std::invalid_argument("TSimpleCodec.Init - No password.");
    }
    Bytes key = Utf16LeBytes(Utf8ToUtf16(keyText));
    if (key.size() <= BlowfishBlock::kMaxKeySize) {
        return key;
    }
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int digestSize = 0;
    if (EVP_Digest(key.data(), key.size(), digest.data(), &digestSize, EVP_sha1(), nullptr) != 1) {
        throw std::runtime_error("SHA-1 is not available");
    }
    digest.resize(digestSize);
    return digest;
}

Block RandomBlock()
{
    Block block;
    if (RAND_bytes(block.data(), static_cast<int>(block.size())) != 1) {
        throw std::runtime_error("no random bytes for the initialisation block");
    }
    return block;
}

Block LoadBlock(const std::uint8_t* bytes)
{
    Block block;
    std::copy(bytes, bytes + kBlock, block.begin());
    return block;
}

void XorInto(Block& target, const Block& other)
{
    for (size_t i = 0; i < kBlock; ++i) {
        target[i] ^= other[i];
    }
}

// 8-bit cipher feedback, for bodies shorter than one block: the register holds the last eight
// ciphertext bytes, starting with the initialisation block.
void Cfb8(const BlowfishBlock& cipher, Block shiftRegister, std::span<const std::uint8_t> input, std::uint8_t* output,
          bool enciphering)
{
    for (size_t i = 0; i < input.size(); ++i) {
        Block keystream = shiftRegister;
        cipher.Encrypt(keystream);
        const std::uint8_t result = keystream[0] ^ input[i];
        const std::uint8_t cipherByte = enciphering ? result : input[i];
        std::copy(shiftRegister.begin() + 1, shiftRegister.end(), shiftRegister.begin());
        shiftRegister[kBlock - 1] = cipherByte;
        output[i] = result;
    }
}

void EncipherBody(const BlowfishBlock& cipher, const Block& iv, std::span<const std::uint8_t> plain,
                  std::uint8_t* output)
{
    const size_t n = plain.size();
    if (n < kBlock) {
        Cfb8(cipher, iv, plain, output, true);
        return;
    }
    const size_t fullBlocks = n / kBlock;
    const size_t partial = n % kBlock;
    // With a partial block the last full block is not written in its place but stolen below.
    const size_t plainBlocks = partial == 0 ? fullBlocks : fullBlocks - 1;
    Block chain = iv;
    for (size_t i = 0; i < plainBlocks; ++i) {
        Block block = LoadBlock(plain.data() + i * kBlock);
        XorInto(block, chain);
        cipher.Encrypt(block);
        std::copy(block.begin(), block.end(), output + i * kBlock);
        chain = block;
    }
    if (partial == 0) {
        return;
    }
    // Ciphertext stealing as the other parties do it: the partial block is chained with the same
    // value as the last full block (not with that block's ciphertext X), and the output is Y followed
    // by the first bytes of X.
    const size_t lastFull = plainBlocks * kBlock;
    Block x = LoadBlock(plain.data() + lastFull);
    XorInto(x, chain);
    cipher.Encrypt(x);
    Block y = x;
    std::copy(plain.begin() + static_cast<std::ptrdiff_t>(lastFull + kBlock), plain.end(), y.begin());
    XorInto(y, chain);
    cipher.Encrypt(y);
    std::copy(y.begin(), y.end(), output + lastFull);
    std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(partial), output + lastFull + kBlock);
}

void DecipherBody(const BlowfishBlock& cipher, const Block& iv, std::span<const std::uint8_t> body,
                  std::uint8_t* output)
{
    const size_t n = body.size();
    if (n < kBlock) {
        Cfb8(cipher, iv, body, output, false);
        return;
    }
    const size_t fullBlocks = n / kBlock;
    const size_t partial = n % kBlock;
    const size_t chainedBlocks = partial == 0 ? fullBlocks : fullBlocks - 1;
    Block chain = iv;
    for (size_t i = 0; i < chainedBlocks; ++i) {
        const Block cipherBlock = LoadBlock(body.data() + i * kBlock);
        Block block = cipherBlock;
        cipher.Decrypt(block);
        XorInto(block, chain);
        std::copy(block.begin(), block.end(), output + i * kBlock);
        chain = cipherBlock;
    }
    if (partial == 0) {
        return;
    }
    const size_t yOffset = chainedBlocks * kBlock;
    // Z = the partial plaintext followed by the tail of X; X = the final bytes followed by that tail.
    Block z = LoadBlock(body.data() + yOffset);
    cipher.Decrypt(z);
    XorInto(z, chain);
    Block x = z;
    std::copy(body.begin() + static_cast<std::ptrdiff_t>(yOffset + kBlock), body.end(), x.begin());
    cipher.Decrypt(x);
    XorInto(x, chain);
    std::copy(x.begin(), x.end(), output + yOffset);
    std::copy(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(partial), output + yOffset + kBlock);
}

Bytes DecipherWith(const BlowfishBlock& cipher, std::span<const std::uint8_t> enciphered)
{
    if (enciphered.size() <= kBlock) {
        return {};
    }
    const Block iv = LoadBlock(enciphered.data());
    Bytes out(enciphered.size() - kBlock);
    DecipherBody(cipher, iv, enciphered.subspan(kBlock), out.data());
    return out;
}

} // namespace

Bytes EncipherBytes(std::span<const std::uint8_t> plain, std::string_view keyText)
{
    const BlowfishBlock cipher(BlowfishKeyOf(keyText));
    if (plain.empty()) {
        return {};
    }
    Bytes out(kBlock + plain.size());
    const Block iv = RandomBlock();
    std::copy(iv.begin(), iv.end(), out.begin());
    EncipherBody(cipher, iv, plain, out.data() + kBlock);
    return out;
}

Bytes DecipherBytes(std::span<const std::uint8_t> enciphered, std::string_view keyText)
{
    return DecipherWith(BlowfishBlock(BlowfishKeyOf(keyText)), enciphered);
}

void DecipherStream(std::istream& source, std::ostream& target, std::string_view keyText)
{
    // Keyed before either stream is touched, so a missing key text leaves both as they were.
    const BlowfishBlock cipher(BlowfishKeyOf(keyText));
    source.clear();
    if (!source.seekg(0, std::ios_base::beg)) {
        throw std::ios_base::failure("cannot rewind the enciphered stream");
    }
    Bytes enciphered;
    std::array<char, kStreamChunk> chunk;
    while (source) {
        try {
            source.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        } catch (const std::ios_base::failure&) {
            throw;
        } catch (const std::exception& error) {
            // A source with exceptions enabled passes its buffer's own error on.
            throw std::ios_base::failure(std::string("cannot read the enciphered stream: ") + error.what());
        }
        const auto got = static_cast<size_t>(source.gcount());
        enciphered.insert(enciphered.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    // End of data sets eof and fail together; anything else is a read error.
    if (source.bad() || !source.eof()) {
        throw std::ios_base::failure("cannot read the enciphered stream");
    }
    const Bytes plain = DecipherWith(cipher, enciphered);
    if (plain.empty()) {
        return;
    }
    if (!target.write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()))) {
        throw std::ios_base::failure("cannot write the deciphered stream");
    }
}

std::string EncipherText(std::u16string_view plain, std::string_view keyText)
{
    return Base64Encode(EncipherBytes(Utf16LeBytes(plain), keyText));
}

std::u16string DecipherText(std::string_view base64, std::string_view keyText)
{
    return FromUtf16LeBytes(DecipherBytes(Base64Decode(base64), keyText));
}

std::u16string DecipherTextLongKey(std::string_view base64)
{
    return DecipherText(base64, deployment::kLongKeyText);
}

std::string EncipherBuffer(std::span<const std::uint8_t> buffer, std::string_view keyText)
{
    return Base64Encode(EncipherBytes(buffer, keyText));
}

std::string EncipherBufferShortKey(std::span<const std::uint8_t> buffer)
{
    return EncipherBuffer(buffer, deployment::kShortKeyText);
}
