#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The key-text cipher: Blowfish in CBC mode with ciphertext stealing (CFB-8 below one block) behind an
// 8-byte random initialisation block, keyed by a text. The format is shared with the packing tool, the
// skin compiler, the server list producer and the game client, so it is kept exactly, including its
// particular stealing step. Nothing is authenticated: a wrong key or damaged input gives wrong bytes,
// never an error.
//
// Key texts are UTF-8 here and are keyed through their UTF-16LE bytes: those bytes themselves when
// they are 1 to 56 (up to 28 code units), otherwise their SHA-1 digest. An empty key text throws
// std::invalid_argument("TSimpleCodec.Init - No password."). Every call keys its own cipher and keeps
// nothing, so all functions may run on any thread at once.

using Bytes = std::vector<std::uint8_t>;

// n plaintext bytes -> n + 8 enciphered bytes (0 -> 0).
Bytes EncipherBytes(std::span<const std::uint8_t> plain, std::string_view keyText);
// L enciphered bytes -> L - 8 plaintext bytes (L <= 8 -> none).
Bytes DecipherBytes(std::span<const std::uint8_t> enciphered, std::string_view keyText);

// Reads the whole source from its start (in chunks of up to 1,024 bytes) and writes the plaintext to
// the target at its current position. A source that cannot be rewound or read, or a target that cannot
// be written, throws std::ios_base::failure. A source of 8 bytes or fewer writes nothing.
void DecipherStream(std::istream& source, std::ostream& target, std::string_view keyText);

// Text forms: the plaintext is the text's UTF-16LE bytes; the enciphered side is standard base64
// (decoded as Base64Decode does; an odd final plaintext byte is dropped).
std::string EncipherText(std::u16string_view plain, std::string_view keyText);
std::u16string DecipherText(std::string_view base64, std::string_view keyText);
std::u16string DecipherTextLongKey(std::string_view base64);

std::string EncipherBuffer(std::span<const std::uint8_t> buffer, std::string_view keyText);
std::string EncipherBufferShortKey(std::span<const std::uint8_t> buffer);
