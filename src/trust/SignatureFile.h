#pragma once

#include "trust/Ed25519Key.h"

#include <optional>
#include <string>
#include <string_view>

// The detached signature that an operator publishes beside each document, at the document's address +
// ".sig": the 64-byte Ed25519 signature of the document's exact bytes in standard base64 (88 characters
// ending in "=="), on one line. Other tools make the same file with
//   openssl pkeyutl -sign -rawin -inkey KEY -in FILE | base64 -w0

// The signature of a ".sig" file's text. One final line end ("\n" or "\r\n") is accepted; anything else
// (other whitespace, wrapped lines, characters outside the alphabet, another length, padding bits that are
// not zero) is not a signature file.
std::optional<Ed25519Signature> ParseSignatureFile(std::string_view text);

// The text of a ".sig" file for the signature, without a final line end.
std::string FormatSignatureFile(const Ed25519Signature& signature);
