/*
 * Computes MD5 digests of bytes, texts and files as hexadecimal text, and makes random identifiers
 * in the same form. The digest functions share one pattern: create an Md5, feed it, and take
 * HexDigest once at the end. A failure of OpenSSL is thrown as std::runtime_error instead of
 * giving a partial result.
 */
#include "support/Digests.h"

#include "platform/AnsiCodePage.h"
#include "support/FileChunks.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace {

constexpr size_t kFileChunk = 102400;
constexpr size_t kMd5Size = 16;

std::string UpperHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

struct DigestContextFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// MD5 fed piece by piece; a failure of the library is an environment fault and loud.
class Md5
{
public:
    Md5() : context_(EVP_MD_CTX_new())
    {
        // context_ is already constructed when this throws, so its deleter still frees the
        // context.
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) != 1) {
            throw std::runtime_error("MD5 is not available");
        }
    }

    void Update(const void* data, size_t size)
    {
        if (EVP_DigestUpdate(context_.get(), data, size) != 1) {
            throw std::runtime_error("MD5 update failed");
        }
    }

    std::string HexDigest()
    {
        std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
        unsigned int size = 0;
        // Finalising ends the computation, so no Update may follow on the same object.
        if (EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1 || size != kMd5Size) {
            throw std::runtime_error("MD5 final failed");
        }
        return UpperHex(std::span(digest.data(), size));
    }

private:
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context_;
};

} // namespace

std::string MD5OfBytes(std::span<const std::uint8_t> bytes)
{
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    return md5.HexDigest();
}

std::string MD5OfText(std::string_view utf8Text)
{
    // The digest covers the converted bytes, so for non-ASCII text it depends on the code page.
    const std::string ansi = platform::Utf8ToAnsi(utf8Text);
    Md5 md5;
    md5.Update(ansi.data(), ansi.size());
    return md5.HexDigest();
}

std::string MD5OfFile(const std::string& path)
{
    Md5 md5;
    // Where the chunks are cut does not affect the digest.
    ForEachFileChunk(path, kFileChunk, [&md5](const char* data, size_t size) { md5.Update(data, size); });
    return md5.HexDigest();
}

std::string NewHexId()
{
    std::array<std::uint8_t, 16> guid{};
    if (RAND_bytes(guid.data(), static_cast<int>(guid.size())) != 1) {
        throw std::runtime_error("no random bytes for a new identifier");
    }
    // A version 4 (random) GUID of the standard variant, in the order of its usual text form.
    guid[6] = static_cast<std::uint8_t>((guid[6] & 0x0F) | 0x40);
    // Keeps the low six bits and sets the top two to 10: a random 0xFF becomes 0xBF.
    guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);
    return UpperHex(guid);
}
