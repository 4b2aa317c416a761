#pragma once

#include "trust/Ed25519Key.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Checks operator documents against the public keys that the packed launcher carries (one, or two while
// the operator moves from one key to the next). Made once at start; Verify may be called from any
// thread at the same time.

enum class SignatureCheck
{
    Valid,
    Malformed, // the signature file is not base64 of 64 bytes on one line
    Invalid,   // no key verifies it over these bytes
};

struct SignatureVerdict
{
    SignatureCheck check = SignatureCheck::Invalid;
    // Which key verified it (index into the keys given), -1 when none did.
    int keyIndex = -1;

    bool Valid() const { return check == SignatureCheck::Valid; }
};

class SignatureVerifier
{
public:
    // Throws std::invalid_argument without a key, std::runtime_error when OpenSSL cannot hold one.
    explicit SignatureVerifier(std::span<const Ed25519PublicKey> keys);
    ~SignatureVerifier();
    SignatureVerifier(const SignatureVerifier&) = delete;
    SignatureVerifier& operator=(const SignatureVerifier&) = delete;

    // The text of the document's ".sig" file (see ParseSignatureFile) checked over the document's bytes,
    // which are read where they lie: the document is neither copied nor read twice per key.
    SignatureVerdict Verify(std::string_view signatureFileText, std::span<const std::uint8_t> document) const;
    // A signature checked over the bytes with each key in turn.
    SignatureVerdict Verify(const Ed25519Signature& signature, std::span<const std::uint8_t> document) const;

    const std::vector<Ed25519PublicKey>& Keys() const { return keys_; }

private:
    struct Prepared;
    std::vector<Ed25519PublicKey> keys_;
    std::vector<std::unique_ptr<Prepared>> prepared_;
};
