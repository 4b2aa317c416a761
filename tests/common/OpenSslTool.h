#pragma once

#include "trust/Ed25519Key.h"

#include <filesystem>
#include <string>
#include <vector>

// The openssl command and the shell, for cross-checks of our signatures and digests against the public tools.
namespace openssltool {

// What the command wrote to standard output; a failure of the command fails the test and gives "".
std::string Run(const std::vector<std::string>& arguments);

// Standard output of a bash command line (a pipeline, failing when any of its commands fails); a failure
// fails the test and gives "".
std::string Shell(const std::string& commandLine);

// A file name quoted for the shell.
std::string Quoted(const std::filesystem::path& path);

struct KeyPair
{
    std::filesystem::path privateKey; // PKCS#8 PEM
    std::filesystem::path publicKey;  // SubjectPublicKeyInfo PEM
};

// A new Ed25519 key pair made by "openssl genpkey" and "openssl pkey -pubout": <folder>/<name>.key, .pub.
KeyPair MakeEd25519Key(const std::filesystem::path& folder, const std::string& name);

// The raw key of the public key file, as the launcher carries it; a file that is no Ed25519 public key fails
// the test.
Ed25519PublicKey PublicKeyOf(const KeyPair& key);

// The ".sig" text that "openssl pkeyutl -sign -rawin ... | base64 -w0" makes for the file.
std::string SignatureOf(const KeyPair& key, const std::filesystem::path& file);

} // namespace openssltool
