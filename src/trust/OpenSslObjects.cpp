/*
 * Wraps raw key bytes in an owned OpenSSL object, emptying the error queue before throwing on
 * failure.
 */
#include "trust/OpenSslObjects.h"

#include <stdexcept>

PkeyPointer RawPublicKey(const Ed25519PublicKey& key)
{
    PkeyPointer pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    if (!pkey) {
        ERR_clear_error();
        throw std::runtime_error("OpenSSL cannot hold an Ed25519 public key");
    }
    return pkey;
}
