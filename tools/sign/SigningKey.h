#pragma once

#include "trust/Ed25519Key.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

// The operator's private Ed25519 key: made, stored and used by launcher-sign alone. It never enters a
// launcher or any library the launcher links.

// A failure the operator can act on; its text is the whole message.
class SignError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class SigningKey
{
public:
    // A new random key pair.
    static SigningKey Generate();
    // From a PKCS#8 PEM file ("-----BEGIN PRIVATE KEY-----", as keygen and "openssl genpkey" write it).
    // Throws SignError naming the file when it cannot be read, is encrypted or holds another kind of key.
    static SigningKey Load(const std::string& path);

    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;
    ~SigningKey();

    // Writes the private key (PKCS#8 PEM, mode 0600) and the public key (SubjectPublicKeyInfo PEM, as
    // "openssl pkey -pubout" writes it). Neither file may exist: a key is never overwritten. Throws
    // SignError; when the public key cannot be written the private key file is removed again.
    void Save(const std::string& privatePath, const std::string& publicPath) const;

    Ed25519PublicKey PublicKey() const;
    // The signature of the bytes (Ed25519 is deterministic: the same key and bytes give the same signature,
    // the one "openssl pkeyutl -sign -rawin" gives).
    Ed25519Signature Sign(std::span<const std::uint8_t> bytes) const;

private:
    struct Key;
    explicit SigningKey(std::unique_ptr<Key> key);
    std::unique_ptr<Key> key_;
};
