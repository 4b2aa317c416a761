#include "trust/SignatureVerifier.h"

#include "trust/OpenSslObjects.h"
#include "trust/SignatureFile.h"

#include <stdexcept>

// The key object is made once: decoding the key's curve point is the costly part of a key object, and
// it is shared read-only by every verification (OpenSSL allows that across threads).
struct SignatureVerifier::Prepared
{
    PkeyPointer key;
};

SignatureVerifier::SignatureVerifier(std::span<const Ed25519PublicKey> keys) : keys_(keys.begin(), keys.end())
{
    if (keys_.empty()) {
        throw std::invalid_argument("a signature verifier needs at least one key");
    }
    for (const Ed25519PublicKey& key : keys_) {
        prepared_.push_back(std::make_unique<Prepared>(Prepared{RawPublicKey(key)}));
    }
}

SignatureVerifier::~SignatureVerifier() = default;

SignatureVerdict SignatureVerifier::Verify(std::string_view signatureFileText,
                                           std::span<const std::uint8_t> document) const
{
    const auto signature = ParseSignatureFile(signatureFileText);
    if (!signature) {
        return {SignatureCheck::Malformed, -1};
    }
    return Verify(*signature, document);
}

SignatureVerdict SignatureVerifier::Verify(const Ed25519Signature& signature,
                                           std::span<const std::uint8_t> document) const
{
    for (std::size_t i = 0; i < prepared_.size(); ++i) {
        const MdContextPointer context(EVP_MD_CTX_new());
        if (!context) {
            throw std::runtime_error("no memory for a signature check");
        }
        // Ed25519 takes the message whole (it hashes it twice itself): one call, no digest beforehand.
        const bool valid =
            EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, prepared_[i]->key.get()) == 1 &&
            EVP_DigestVerify(context.get(), signature.data(), signature.size(), document.data(), document.size()) == 1;
        ERR_clear_error();
        if (valid) {
            return {SignatureCheck::Valid, static_cast<int>(i)};
        }
    }
    return {SignatureCheck::Invalid, -1};
}
