#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

// Looks for secrets (passwords, key texts, signing keys) where the launcher must never put them in the
// clear: log lines, status texts, the files it writes.
struct Secret
{
    std::string name;
    std::string text; // UTF-8
};

// The deployment's key texts: record, skin, long and short keys, coder default key, the two handshake
// keys as plain texts, the env key text and the registration signing key.
std::vector<Secret> DeploymentSecrets();

// The names of the secrets that occur in the text: as UTF-8, as UTF-16LE or in the ANSI code page, whole
// or by their first 16 characters (the part a block cipher keys with).
std::vector<std::string> SecretsIn(const std::string& bytes, const std::vector<Secret>& secrets);
std::vector<std::string> SecretsIn(const QString& text, const std::vector<Secret>& secrets);

// "file: secret name" for every regular file below the folder that holds a secret, except programs
// (ELF, MZ) and the files whose names are in `skip`.
std::vector<std::string> SecretsInFiles(const std::filesystem::path& folder, const std::vector<Secret>& secrets,
                                        const std::vector<std::string>& skip = {});
