/*
 * Converts Ed25519 public keys between raw bytes and PEM text by way of temporary OpenSSL key
 * objects, and hashes the raw bytes for a fingerprint. Unusable PEM input is reported through the
 * error text, whereas a failure to set up or write OpenSSL objects throws.
 */
#include "trust/Ed25519Key.h"

#include "trust/OpenSslObjects.h"
#include "trust/Sha256.h"

#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

std::string KeyFingerprint(const Ed25519PublicKey& key)
{
    return Sha256Hex(Sha256OfBytes(key));
}

std::optional<Ed25519PublicKey> ParsePublicKeyPem(std::string_view pem, std::string& error)
{
    // The BIO reads straight from the caller's text without copying it, so that text must stay
    // alive until parsing is done.
    const BioPointer bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        throw std::runtime_error("no memory for a key");
    }
    const PkeyPointer key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A failed parse leaves entries in the thread's OpenSSL error queue, where later calls could
    // take them for their own.
    ERR_clear_error();
    if (!key) {
        error = pem.find("PRIVATE KEY") != std::string_view::npos
                    ? "it holds a private key; give the public key (\"launcher-sign keygen\" writes both)"
                    : "it is no PEM public key (\"-----BEGIN PUBLIC KEY-----\")";
        return std::nullopt;
    }
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        error = std::string("it is a public key of another algorithm (") + OBJ_nid2sn(EVP_PKEY_get_id(key.get())) +
                "), not Ed25519";
        return std::nullopt;
    }
    Ed25519PublicKey raw{};
    // Buffer capacity going in, bytes written coming out.
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &size) != 1 || size != raw.size()) {
        error = "its Ed25519 key cannot be read";
        return std::nullopt;
    }
    return raw;
}

std::string PublicKeyPem(const Ed25519PublicKey& key)
{
    const PkeyPointer pkey = RawPublicKey(key);
    const BioPointer bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), pkey.get()) != 1) {
        throw std::runtime_error("cannot write a public key");
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // Copies the text, since data points into memory that is freed with the BIO.
    return std::string(data, static_cast<std::size_t>(size));
}
