#pragma once

#include "trust/Ed25519Key.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

// OpenSSL objects owned the C++ way.

struct PkeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdContextFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

using PkeyPointer = std::unique_ptr<EVP_PKEY, PkeyFree>;
using BioPointer = std::unique_ptr<BIO, BioFree>;
using MdContextPointer = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

// An Ed25519 public key object of the raw bytes. Throws std::runtime_error when OpenSSL cannot make one.
PkeyPointer RawPublicKey(const Ed25519PublicKey& key);
