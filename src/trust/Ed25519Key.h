#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An operator's Ed25519 public key as the launcher carries it: the raw 32 bytes (RFC 8032).

inline constexpr std::size_t kEd25519KeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

using Ed25519PublicKey = std::array<std::uint8_t, kEd25519KeySize>;
using Ed25519Signature = std::array<std::uint8_t, kEd25519SignatureSize>;

// What an operator compares to recognise a key: SHA-256 of its raw 32 bytes, 64 lower-case hexadecimal
// digits (the same for the key file, the packed copy and every tool).
std::string KeyFingerprint(const Ed25519PublicKey& key);

// The key of a PEM SubjectPublicKeyInfo text, as "openssl pkey -pubout" writes it. Nothing, and why in
// `error`, for anything else: no PEM, a private key, a key of another algorithm.
std::optional<Ed25519PublicKey> ParsePublicKeyPem(std::string_view pem, std::string& error);

// The PEM SubjectPublicKeyInfo text of a key.
std::string PublicKeyPem(const Ed25519PublicKey& key);
