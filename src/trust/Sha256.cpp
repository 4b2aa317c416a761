/*
 * Computes SHA-256 through OpenSSL and checks files against an expected digest. Sha256Stream owns
 * the digest context, and the functions for bytes and files each feed a stream of their own and
 * take its Final. CheckFileSha256 joins the parts: it parses the expected text, digests the file,
 * compares the raw bytes and turns exceptions into a result.
 */
#include "trust/Sha256.h"

#include "support/FileChunks.h"
#include "support/HexDigit.h"
#include "trust/OpenSslObjects.h"

namespace {

// Large enough that the system call and loop costs vanish beside the digest, small enough to stay in the
// processor's cache while it is digested.
constexpr std::size_t kFileChunk = 1 << 20;

} // namespace

// Defined here so that the header needs no OpenSSL include.
struct Sha256Stream::Context
{
    MdContextPointer md;
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>(Context{MdContextPointer(EVP_MD_CTX_new())}))
{
    // The null test comes first, so OpenSSL is never handed a context that could not be allocated.
    if (!context_->md || EVP_DigestInit_ex(context_->md.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// Context. A moved-from stream has no context left and must not be fed or finished.
Sha256Stream::~Sha256Stream() = default;
Sha256Stream::Sha256Stream(Sha256Stream&&) noexcept = default;
Sha256Stream& Sha256Stream::operator=(Sha256Stream&&) noexcept = default;

void Sha256Stream::Update(const void* data, std::size_t size)
{
    if (EVP_DigestUpdate(context_->md.get(), data, size) != 1) {
        throw std::runtime_error("SHA-256 update failed");
    }
}

Sha256Digest Sha256Stream::Final()
{
    Sha256Digest digest{};
    unsigned int size = 0;
    // A finished context takes no more data until it is initialised again, so the second call
    // readies it for the next message.
    if (EVP_DigestFinal_ex(context_->md.get(), digest.data(), &size) != 1 || size != kSha256Size ||
        EVP_DigestInit_ex(context_->md.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 final failed");
    }
    return digest;
}

Sha256Digest Sha256OfBytes(std::span<const std::uint8_t> bytes)
{
    Sha256Stream stream;
    stream.Update(bytes.data(), bytes.size());
    return stream.Final();
}

Sha256Digest Sha256OfFile(const std::string& path, const Sha256Progress& progress)
{
    Sha256Stream stream;
    std::uint64_t digested = 0;
    ForEachFileChunk(path, kFileChunk, [&](const char* data, std::size_t size) {
        stream.Update(data, size);
        digested += size;
        // An empty progress function is skipped. The count already includes the chunk just
        // digested, so the last call reports the whole file.
        if (progress && !progress(digested)) {
            throw Sha256Cancelled("the digest of \"" + path + "\" was stopped");
        }
    });
    return stream.Final();
}

std::string Sha256Hex(const Sha256Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (const std::uint8_t byte : digest) {
        // High half first: the byte 0xAF gives "af".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

std::optional<Sha256Digest> ParseSha256Hex(std::string_view hex)
{
    // Tested first, so that the pairs read below, up to index 63, exist.
    if (hex.size() != 2 * kSha256Size) {
        return std::nullopt;
    }
    Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = HexDigitValue(hex[2 * i]);
        const int low = HexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "3f" gives 3 << 4 | 15, which is 63.
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

DigestCheckResult CheckFileSha256(const std::string& path, std::string_view expectedHex, const Sha256Progress& progress)
{
    DigestCheckResult result;
    // The parser would refuse an empty text as well; the separate test keeps Missing apart from
    // Malformed.
    if (expectedHex.empty()) {
        result.check = DigestCheck::Missing;
        return result;
    }
    const auto expected = ParseSha256Hex(expectedHex);
    if (!expected) {
        result.check = DigestCheck::Malformed;
        return result;
    }
    try {
        const Sha256Digest actual = Sha256OfFile(path, progress);
        // Set before the comparison, so a mismatch can be logged with the digest that was found.
        result.actualHex = Sha256Hex(actual);
        result.check = actual == *expected ? DigestCheck::Match : DigestCheck::Mismatch;
    } catch (const Sha256Cancelled& stopped) {
        // This handler has to stand before the one for std::runtime_error, the base class of
        // Sha256Cancelled, or a stopped check would be reported as Unreadable.
        result.check = DigestCheck::Cancelled;
        result.error = stopped.what();
    } catch (const std::runtime_error& error) {
        result.check = DigestCheck::Unreadable;
        result.error = error.what();
    }
    return result;
}
